#include "budget/engine_output.h"
#include "gui_test_support.h"
#include "kit/look.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"
#include "results/graph_window.h"
#include "results/water_budget_window.h"
#include "scripted_dialogs.h"

#include <QImage>
#include <QProcess>
#include <QtTest>

#include <cmath>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

const QString kData = QStringLiteral(QUILVAN_TEST_DATA);

// Every month of every quantity set to value.
EngineOutputEntries FlatEntries(const char* value, const char* unit = "cm")
{
    EngineOutputEntries entries;
    for (const BudgetQuantity quantity : kBudgetQuantities)
        for (int m = 1; m <= kMonthCount; ++m)
            entries.Store(MonthValueSlot(quantity, m), value);
    entries.Store(kSummaryUnitsSlot, unit);
    return entries;
}

} // namespace

class ResultsWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallLook(); }
    void axisLabelsStandOnTheirTicks_data();
    void axisLabelsStandOnTheirTicks();
    void unitsAreTheEngineOutputs_data();
    void unitsAreTheEngineOutputs();

private:
    static void AddScale(const char* name, const EngineOutputEntries& entries)
    {
        QTest::newRow(name) << QVariant::fromValue(entries);
    }
};

Q_DECLARE_METATYPE(quilvan::EngineOutputEntries)

void ResultsWindowsTest::axisLabelsStandOnTheirTicks_data()
{
    QTest::addColumn<QVariant>("entries");
    auto read = [](const QString& path) {
        auto output = ReadEngineOutput(path.toStdString());
        if (!output)
            qFatal("%s", output.error().Message().c_str());
        return output->entries;
    };
    AddScale("worked example", read(kData + "/results/worked_example.n1c"));
    // The default data set through the real engine.
    QTemporaryDir dir;
    QProcess engine;
    engine.start(QStringLiteral(QUILVAN_BIN_DIR "/cquilvan"),
                 {"/d", QStringLiteral(QUILVAN_BIN_DIR "/default.in"), dir.filePath("dataout.n1c")});
    if (!engine.waitForFinished() || engine.exitCode() != 0)
        qFatal("the engine failed on default.in");
    AddScale("default data", read(dir.filePath("dataout.n1c")));
    // Degenerate scales: all values 0 (left top 1, right range 1), all below
    // 1, all negative, and a range far beyond one label a step.
    AddScale("all zero", FlatEntries("0"));
    AddScale("below one", FlatEntries("0.4"));
    AddScale("negative", FlatEntries("-0.5"));
    EngineOutputEntries wide = FlatEntries("0");
    wide.Store(MonthValueSlot(BudgetQuantity::SoilStorage, 3), "950");
    wide.Store(MonthValueSlot(BudgetQuantity::Runoff, 5), "-120");
    wide.Store(MonthValueSlot(BudgetQuantity::Precipitation, 1), "37.5");
    AddScale("wide", wide);
}

void ResultsWindowsTest::axisLabelsStandOnTheirTicks()
{
    QFETCH(QVariant, entries);
    Session session;
    session.Entries = entries.value<EngineOutputEntries>();
    session.Scale = ComputeGraphScale(session.Entries);
    GraphWindow graph(session);
    const GraphScale& scale = session.Scale;

    // Each label names the value drawn at its height, and every tick has one.
    const auto check = [](const std::vector<GraphWindow::PlacedText>& labels,
                          const std::vector<double>& ticks, auto yOfValue) {
        QVERIFY(!labels.empty());
        for (const auto& label : labels)
            QVERIFY(std::abs(label.centreY - yOfValue(label.text.toDouble())) < 1e-9);
        for (const double tick : ticks)
            QVERIFY2(std::ranges::any_of(
                         labels, [&](const auto& label) { return std::abs(label.centreY - tick) < 1e-9; }),
                     qPrintable(QString("no label at the tick at %1").arg(tick)));
    };
    check(graph.LeftLabels(), graph.LeftTicks(), [&](double v) { return scale.LeftY(v); });
    check(graph.RightLabels(), graph.RightTicks(), [&](double v) { return scale.RightY(v); });
    // The lowest left label is -1, on the x axis; the top one stands at the
    // top tick (0 at the top when the largest left value is below 1).
    QCOMPARE(graph.LeftLabels().back().text.trimmed(), QString("-1"));
    QCOMPARE(graph.LeftLabels().back().centreY, 4900.0);
    QCOMPARE(graph.LeftLabels().front().centreY, 400.0);
    QCOMPARE(graph.RightLabels().front().centreY, 400.0);

    // And on the screen: where labels are far enough apart to tell, each one's
    // digits are centred on its tick, to the pixel. The strip looked at holds
    // the labels' first digits, below the year caption and above the months.
    graph.show();
    const QImage picture = graph.grab().toImage();
    for (const auto& [labels, left] :
         {std::pair{graph.LeftLabels(), 510}, std::pair{graph.RightLabels(), 8620}}) {
        const double step = labels.size() > 1 ? labels[1].centreY - labels[0].centreY : 4500;
        if (step < 300)
            continue;
        const auto ink = InkRunMiddles(picture, TwipsRect(left, 300, 105, 4650));
        QCOMPARE(ink.size(), labels.size());
        for (std::size_t k = 0; k < labels.size(); ++k) {
            const double tick = labels[k].centreY / kTwipsPerPixel;
            QVERIFY2(std::abs(ink[k] - tick) <= 1.0,
                     qPrintable(QString("label %1 centred at %2 px, its tick at %3 px")
                                    .arg(labels[k].text)
                                    .arg(ink[k])
                                    .arg(tick)));
        }
    }
}

void ResultsWindowsTest::unitsAreTheEngineOutputs_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("caption");
    QTest::newRow("cm") << "cm"
                        << "(cm)";
    QTest::newRow("mm") << "mm"
                        << "(mm)";
    QTest::newRow("none") << ""
                          << "";
}

void ResultsWindowsTest::unitsAreTheEngineOutputs()
{
    QFETCH(QString, unit);
    QFETCH(QString, caption);
    QFile file(kData + "/results/water_year.n1c");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    text.replace("UNITS: cm", ("UNITS: " + unit).toLatin1());
    QTemporaryDir dir;
    QFile copy(dir.filePath("dataout.n1c"));
    QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(text) == text.size());
    copy.close();
    auto output = ReadEngineOutput(copy.fileName().toStdString());
    QVERIFY(output);
    Session session;
    session.Entries = output->entries;
    session.Scale = output->scale;
    ScriptedDialogs dialogs;
    WaterBudgetWindow budget(session, dialogs);
    budget.Load();
    QCOMPARE(budget.CellText(0, 0), caption);
    GraphWindow graph(session);
    QCOMPARE(graph.UnitCaption(), caption);
}

QTEST_MAIN(ResultsWindowsTest)
#include "test_results_windows.moc"
