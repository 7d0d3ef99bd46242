/*
 * Checks the graph and water budget windows against the engine output they are built from. Entries
 * come from stored output files, from a run of the real engine or from made-up values; together
 * with their graph scale they go into a Session, which the windows take along with scripted
 * dialogs. The tests then read the graph's picture, its pixels or the budget's cells and compare
 * them with values worked out from the same entries. A session has to be filled before a window is
 * built on it and has to outlive that window. Changing the year on show goes through the session
 * or the budget window's year box.
 */
#include "budget/budget_years.h"
#include "budget/engine_output.h"
#include "common/leading_number.h"
#include "common/text.h"
#include "gui_test_support.h"
#include "kit/look.h"
#include "kit/qt_text.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"
#include "results/graph_window.h"
#include "results/water_budget_window.h"
#include "scripted_dialogs.h"

#include <QComboBox>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTableWidget>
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

// The session after a run whose output held these years.
void ShowResultsOf(Session& session, std::vector<EngineOutputEntries> years)
{
    session.YearScales.clear();
    // One scale for each year at the same index. This has to come before the move below, which
    // empties the list.
    for (const auto& year : years)
        session.YearScales.push_back(ComputeGraphScale(year));
    session.Years = std::move(years);
    // Last, once both lists are filled, since it picks the first year out of them.
    session.ShowYear(0);
}

std::vector<EngineOutputEntries> ThreeYears()
{
    auto output = ReadEngineOutput((kData + "/results/three_years.n1c").toStdString());
    // QVERIFY can't be used here: on failure it returns without a value, which a function with a
    // result doesn't allow. qFatal ends the whole test program instead.
    if (!output)
        qFatal("%s", output.error().Message().c_str());
    return output->years;
}

// count years from firstYear on, each one of the three engine years with its
// months relabelled.
std::vector<EngineOutputEntries> ManyYears(int firstYear, int count)
{
    const auto three = ThreeYears();
    std::vector<EngineOutputEntries> years;
    for (int k = 0; k < count; ++k) {
        EngineOutputEntries year = three[static_cast<std::size_t>(k % 3)];
        // The new label is put together in full before Store runs, so the month's name can be read
        // from the very year being changed.
        for (int m = 1; m <= kMonthCount; ++m)
            year.Store(MonthLabelSlot(m),
                       std::string(MonthName(year, m)) + " " + std::to_string(firstYear + k));
        years.push_back(year);
    }
    return years;
}

} // namespace

class ResultsWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once, ahead of the tests, so the look is in place before the first window is built.
    void initTestCase() { InstallLook(); }
    void axisLabelsStandOnTheirTicks_data();
    void axisLabelsStandOnTheirTicks();
    void unitsAreTheEngineOutputs_data();
    void unitsAreTheEngineOutputs();
    void budgetWindowShowsEachYearAndAllYears();
    void graphOfAllYears_data();
    void graphOfAllYears();

private:
    // The entries travel through the table inside a QVariant; the test takes them out again with
    // value<EngineOutputEntries>().
    static void AddScale(const char* name, const EngineOutputEntries& entries)
    {
        QTest::newRow(name) << QVariant::fromValue(entries);
    }
};

// Makes the type known to QVariant. The macro has to stand outside any namespace and needs the
// fully qualified name.
Q_DECLARE_METATYPE(quilvan::EngineOutputEntries)

void ResultsWindowsTest::axisLabelsStandOnTheirTicks_data()
{
    QTest::addColumn<QVariant>("entries");
    // Gives the first year of an output file. A failure ends the program, since without the
    // entries there is no row to add.
    auto read = [](const QString& path) {
        auto output = ReadEngineOutput(path.toStdString());
        if (!output)
            qFatal("%s", output.error().Message().c_str());
        return output->years.front();
    };
    AddScale("worked example", read(kData + "/results/worked_example.n1c"));
    // The default data set through the real engine.
    QTemporaryDir dir;
    QProcess engine;
    engine.start(QStringLiteral(QUILVAN_BIN_DIR "/cquilvan"),
                 {"/d", QStringLiteral(QUILVAN_BIN_DIR "/default.in"), dir.filePath("dataout.n1c")});
    // waitForFinished() is also false when the engine doesn't start or runs past the time limit,
    // and the exit code is looked at only once it has finished.
    if (!engine.waitForFinished() || engine.exitCode() != 0)
        qFatal("the engine failed on default.in");
    // Read while the temporary folder still exists. The row keeps the entries themselves, so it
    // doesn't need the file afterwards.
    AddScale("default data", read(dir.filePath("dataout.n1c")));
    // Degenerate scales: all values 0 (left top 1, right range 1), all below
    // 1, all negative, and a range far beyond one label a step.
    AddScale("all zero", FlatEntries("0"));
    AddScale("below one", FlatEntries("0.4"));
    AddScale("negative", FlatEntries("-0.5"));
    // All other month values are 0, so these three alone stretch the scale: a large value, a
    // negative one and one with a fraction.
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
    // The scale has to be set before the window is built; the expected heights below are worked
    // out from this same scale.
    session.Scale = ComputeGraphScale(session.Entries);
    ScriptedDialogs dialogs;
    GraphWindow graph(session, dialogs);
    const GraphScale& scale = session.Scale;
    const GraphFrame frame = graph.Picture().frame;

    // Each label names the value drawn at its height, and every tick has one.
    const auto check = [](const std::vector<GraphText>& labels, const std::vector<GraphLine>& ticks,
                          auto yOfValue) {
        QVERIFY(!labels.empty());
        // From label to value: the text is turned back into a number and has to stand where the
        // scale puts that number. The tolerance allows for rounding in floating point only.
        for (const auto& label : labels)
            QVERIFY(std::abs(label.at.y - yOfValue(std::stod(label.text))) < 1e-9);
        // The other direction, from tick to label, which the loop above wouldn't notice if a label
        // were left out.
        for (const GraphLine& tick : ticks)
            QVERIFY2(
                std::ranges::any_of(
                    labels, [&](const auto& label) { return std::abs(label.at.y - tick.from.y) < 1e-9; }),
                qPrintable(QString("no label at the tick at %1").arg(tick.from.y)));
    };
    check(frame.leftLabels, frame.leftTicks, [&](double v) { return scale.LeftY(v); });
    check(frame.rightLabels, frame.rightTicks, [&](double v) { return scale.RightY(v); });
    // The lowest left label is -1, on the x axis; the top one stands at the
    // top tick (0 at the top when the largest left value is below 1).
    QCOMPARE(QString::fromStdString(frame.leftLabels.back().text).trimmed(), QString("-1"));
    // Labels are listed from top to bottom and y grows downwards, so back() is the lowest. The
    // axis runs from 400 to 4900 twips, a height of 4500.
    QCOMPARE(frame.leftLabels.back().at.y, 4900.0);
    QCOMPARE(frame.leftLabels.front().at.y, 400.0);
    QCOMPARE(frame.rightLabels.front().at.y, 400.0);

    // And on the screen: where labels are far enough apart to tell, each one's
    // digits are centred on its tick, to the pixel. The strip looked at holds
    // the labels' first digits, below the year caption and above the months.
    graph.show();
    const QImage picture = graph.grab().toImage();
    for (const auto& [labels, left] :
         {std::pair{frame.leftLabels, 510}, std::pair{frame.rightLabels, 8620}}) {
        // A single label has no neighbour, so the full height of the axis stands in for the
        // distance.
        const double step = labels.size() > 1 ? labels[1].at.y - labels[0].at.y : 4500;
        // Labels closer than this can't be told apart as separate runs of ink. An axis of 15 equal
        // steps has 4500 / 15 = 300 and is checked; one of 16 has 281.25 and is passed over.
        if (step < 300)
            continue;
        const auto ink = InkRunMiddles(picture, TwipsRect(left, 300, 105, 4650));
        // Besides finding a missing or merged label, this keeps ink[k] within range in the loop
        // below.
        QCOMPARE(ink.size(), labels.size());
        for (std::size_t k = 0; k < labels.size(); ++k) {
            // Positions in the picture are in twips while the ink was measured in pixels.
            const double tick = labels[k].at.y / kTwipsPerPixel;
            QVERIFY2(std::abs(ink[k] - tick) <= 1.0,
                     qPrintable(QString("label %1 centred at %2 px, its tick at %3 px")
                                    .arg(QString::fromStdString(labels[k].text))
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
    // No unit must give no caption at all, not an empty pair of brackets.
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
    // Only the unit is changed and the rest of the file stays as it is, so each row goes through
    // the real reader. For "cm" the replacement changes nothing.
    text.replace("UNITS: cm", ("UNITS: " + unit).toLatin1());
    QTemporaryDir dir;
    QFile copy(dir.filePath("dataout.n1c"));
    QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(text) == text.size());
    // Flushes the text to disk, since the reader opens the file by its name.
    copy.close();
    auto output = ReadEngineOutput(copy.fileName().toStdString());
    QVERIFY(output);
    Session session;
    // The entries and the scale have to be those of the same year, here the first of each list.
    session.Entries = output->years.front();
    session.Scale = output->scales.front();
    ScriptedDialogs dialogs;
    WaterBudgetWindow budget(session, dialogs);
    // The budget's cells are read after Load; the graph below gives its caption without such a
    // call.
    budget.Load();
    QCOMPARE(budget.CellText(0, 0), caption);
    GraphWindow graph(session, dialogs);
    QCOMPARE(graph.UnitCaption(), caption);
}

void ResultsWindowsTest::budgetWindowShowsEachYearAndAllYears()
{
    ScriptedDialogs dialogs;
    {
        Session oneYear;
        // With a single year there is nothing to choose from, so the window must not have a year
        // box.
        ShowResultsOf(oneYear, {ThreeYears().front()});
        WaterBudgetWindow budget(oneYear, dialogs);
        budget.Load();
        QCOMPARE(budget.findChild<QComboBox*>(), nullptr);
    }
    Session session;
    // Kept as the reference: ShowResultsOf gets a copy and moves that one into the session.
    const auto years = ThreeYears();
    ShowResultsOf(session, years);
    WaterBudgetWindow budget(session, dialogs);
    budget.Load();
    budget.show();
    // The box has to be visible on the screen before its visibility is checked and keys are sent
    // to it.
    QVERIFY(QTest::qWaitForWindowExposed(&budget));
    auto* box = budget.findChild<QComboBox*>("cboYear");
    QVERIFY(box && box->isVisible());
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    QCOMPARE(entries, QStringList({"1983", "1984", "1985", "All years"}));
    QVERIFY(box->geometry().left() > budget.findChild<QWidget*>("SSPanel1")->geometry().right());
    // A string_view need not end in a zero byte, so its length is passed along.
    const auto slot = [](std::string_view text) { return QString::fromLatin1(text.data(), text.size()); };
    // In a year's view, column 1 holds the annual values and month m stands in column m + 1: month
    // 1 in column 2, month 4 in column 5, month 12 in column 13. Row 0 holds the headings.
    QCOMPARE(budget.CellText(0, 2), slot(MonthLabel(years[0], 1)));

    QSignalSpy chosen(&budget, &WaterBudgetWindow::YearChosen);
    box->setFocus();
    // Moves from the first entry to the second, so the signal must come once and carry index 1,
    // and the cells below must be those of years[1].
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.front().front().toInt(), 1);
    QCOMPARE(budget.CellText(0, 1), slot(SummaryLabel(years[1])));
    QCOMPARE(budget.CellText(0, 13), slot(MonthLabel(years[1], 12)));
    QCOMPARE(budget.CellText(1, 1), slot(SummaryValueText(years[1], BudgetQuantity::Precipitation)));
    QCOMPARE(budget.CellText(13, 5), slot(MonthValueText(years[1], BudgetQuantity::Runoff, 4)));

    // All years: one column a year of the annual values, their mean first.
    QTest::keyClick(box, Qt::Key_End);
    // "All years" is reported by its own constant, the same one that ShowYear takes, so a receiver
    // can pass it straight on.
    QCOMPARE(chosen.back().front().toInt(), Session::kAllYears);
    // The month table doesn't count the two leading columns: its three columns are columns 2 to 4
    // for CellText.
    QCOMPARE(budget.MonthTable()->columnCount(), 3);
    QCOMPARE(budget.CellText(0, 1), QString("MEAN"));
    QCOMPARE(budget.CellText(0, 0), QString("(cm)"));
    for (int y = 0; y < 3; ++y) {
        QCOMPARE(budget.CellText(0, 2 + y), entries[y]);
        for (const BudgetQuantity quantity : kBudgetQuantities)
            QCOMPARE(budget.CellText(RowNumber(quantity), 2 + y),
                     slot(SummaryValueText(years[static_cast<std::size_t>(y)], quantity)));
    }
    double sum = 0;
    for (const auto& year : years)
        sum += slot(SummaryValueText(year, BudgetQuantity::Precipitation)).toDouble();
    // The mean is worked out from the printed annual texts and written with four decimals, as the
    // cell has to show it.
    QCOMPARE(budget.CellText(1, 1), QString::number(sum / 3, 'f', 4));
    // Column 5 held month 4 in the year's view. With three years it lies past the last one, so no
    // old text may remain there.
    QCOMPARE(budget.CellText(1, 5), QString());

    // And back to a year: twelve months again.
    QTest::keyClick(box, Qt::Key_Home);
    QCOMPARE(budget.MonthTable()->columnCount(), 12);
    QCOMPARE(budget.CellText(1, 1), slot(SummaryValueText(years[0], BudgetQuantity::Precipitation)));
}

void ResultsWindowsTest::graphOfAllYears_data()
{
    QTest::addColumn<int>("count");
    // The exact number of years from one label to the next, or 0 where the test asks only that it
    // be more than one.
    QTest::addColumn<int>("every");
    QTest::newRow("three years: every one labelled") << 3 << 1;
    QTest::newRow("forty years: every n-th") << 40 << 0;
}

void ResultsWindowsTest::graphOfAllYears()
{
    QFETCH(int, count);
    QFETCH(int, every);
    Session session;
    ShowResultsOf(session, count == 3 ? ThreeYears() : ManyYears(1960, count));
    ScriptedDialogs dialogs;
    GraphWindow graph(session, dialogs);
    // Before the switch the graph shows the first year, with a label for each month.
    QCOMPARE(graph.Picture().frame.xLabels.size(), std::size_t(12));
    // Sets what the session shows; the PlotQuantity call after it then draws that view.
    session.ShowYear(Session::kAllYears);
    graph.PlotQuantity(BudgetQuantity::Precipitation);
    const GraphPicture picture = graph.Picture();
    const auto& labels = picture.frame.xLabels;
    // Two labels are needed to work out the step from labels[0] and labels[1].
    QVERIFY(labels.size() >= 2);
    QCOMPARE(labels.front().text, YearLabel(session.Years.front()));
    QCOMPARE(picture.frame.captions.front().text,
             "Years: " + YearLabel(session.Years.front()) + "-" + YearLabel(session.Years.back()));
    // The labels step by the same number of years and never touch.
    const int step = std::stoi(labels[1].text) - std::stoi(labels[0].text);
    if (every > 0)
        QCOMPARE(step, every);
    else
        QVERIFY(step > 1);
    const QFontMetrics metrics(graph.font());
    // Written as k + 1 < size so that the last label is not compared with one past the end. Text
    // widths come in pixels and are turned into twips before they are added to the position.
    for (std::size_t k = 0; k + 1 < labels.size(); ++k) {
        QCOMPARE(std::stoi(labels[k + 1].text) - std::stoi(labels[k].text), step);
        QVERIFY(labels[k].at.x + metrics.horizontalAdvance(ToQt(labels[k].text)) * kTwipsPerPixel <
                labels[k + 1].at.x);
    }
    // The division rounds up, because the first year is labelled as well: 40 years at a step of 3
    // would give (40 + 2) / 3 = 14 labels, at years 0, 3 and so on to 39.
    QCOMPARE(int(labels.size()), (count + step - 1) / step);
    // One point a year, the curve through the annual values on axes of their own.
    QCOMPARE(picture.curves.size(), std::size_t(1));
    QCOMPARE(picture.curves.front().points.size(), std::size_t(count));
    // Total ET counts here although only precipitation is plotted, because the axis has to span
    // both.
    double largest = 0;
    for (const auto& year : session.Years)
        largest = std::max({largest, LeadingNumber(SummaryValueText(year, BudgetQuantity::Precipitation)),
                            LeadingNumber(SummaryValueText(year, BudgetQuantity::TotalEt))});
    // The wettest year sets the top; the axis is marked every few units at
    // whole multiples of the step (0, 5, 10), each label at the height of its
    // value; the x axis stands for -1 and is labelled only when every unit is.
    const double unit = 4500.0 / (std::floor(largest) + 1);
    const auto& left = picture.frame.leftLabels;
    QVERIFY(left.size() >= 5 && left.size() <= 26);
    // The distance between the two lowest labels. The size check above makes sure that there are
    // two.
    const int markEvery = std::stoi(left[left.size() - 2].text) - std::stoi(left.back().text);
    QVERIFY(markEvery > 1);
    QCOMPARE(TrimBlanks(left.back().text), std::string("0"));
    QCOMPARE(left.back().at.y, 4900.0 - unit);
    for (const auto& label : left) {
        const int value = std::stoi(label.text);
        QCOMPARE(value % markEvery, 0);
        QVERIFY(value <= largest);
        QVERIFY(std::abs(label.at.y - (4900 - (value + 1) * unit)) < 1e-9);
    }
    QCOMPARE(picture.frame.leftTicks.size(), left.size()); // -1, the x axis, is not a mark
    for (std::size_t i = 0; i < left.size(); ++i)
        QCOMPARE(picture.frame.leftTicks[i].from.y, left[i].at.y);
    // A fractional value checks that the curve follows the same formula as the labels and isn't
    // rounded to whole units. Index 1 is the second year both in the session and on the curve.
    const double second = LeadingNumber(SummaryValueText(session.Years[1], BudgetQuantity::Precipitation));
    QVERIFY(std::abs(picture.curves.front().points[1].y - (4900 - (second + 1) * unit)) < 1e-9);
}

// Supplies the QApplication that the widgets need and runs the slots in the order of their
// declaration.
QTEST_MAIN(ResultsWindowsTest)
#include "test_results_windows.moc"
