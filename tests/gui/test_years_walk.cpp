// Several years through the whole program: a legacy file of three generated
// years converted, opened, shown a year at a time, run by the real engine,
// its results shown a year at a time and all together, and table.dat written.
#include "app/screen_flow.h"
#include "budget/budget_years.h"
#include "common/file_io.h"
#include "common/leading_number.h"
#include "conversion/conversion_dialog.h"
#include "conversion/conversion_progress_window.h"
#include "data/data_file.h"
#include "flow_harness.h"
#include "flow_test.h"
#include "gui_test_support.h"
#include "kit/qt_text.h"
#include "kit/session.h"
#include "legacy_writer.h"
#include "pages/climate_grid.h"
#include "results/graph_window.h"
#include "results/water_budget_window.h"
#include "scripted_dialogs.h"
#include "weather/climate_statistics.h"
#include "weather/generated_climate.h"
#include "weather/weather_generator.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <memory>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

const std::string kResources = QUILVAN_RESOURCES;
constexpr int kFirstYear = 1983; // 1984 is a leap year
// The expected texts further down, "1983" to "1985" and "Years: 1983-1985", are written out as
// literals, so a change to either constant has to be made there too. The middle year has to stay a
// leap year for the 366-day check to mean anything.
constexpr int kYears = 3;

// Builds one block per year, in year order, so that index y here matches entry y of the year
// boxes. The blocks are both the source of the legacy file and the values the screens are checked
// against. QVERIFY cannot be used in a function that returns a value, so a failed read ends the
// process through qFatal.
std::vector<legacy::WeatherBlock> GeneratedYears()
{
    const auto statistics = ReadClimateStatistics(kResources + "/climate/lowland-52n.txt");
    if (!statistics)
        qFatal("%s", statistics.error().Message().c_str());
    std::vector<legacy::WeatherBlock> blocks;
    for (int year = kFirstYear; year < kFirstYear + kYears; ++year) {
        GeneratedClimate climate = MakeGeneratedClimate("lowland-52n.txt", year, 11,
                                                        GenerateWeatherYear(*statistics, 52.1, year, 11));
        blocks.push_back({climate.title, climate.monthLengthLine, std::move(climate.dayRows)});
    }
    return blocks;
}

// Looks a window up by its class, not by its object name, and returns the first match. It gives
// null when none is visible, so callers check the result before using it.
template <class Window> Window* Visible()
{
    for (FlowWindow* window : VisibleWindows())
        if (auto* found = qobject_cast<Window*>(window))
            return found;
    return nullptr;
}

QStringList Entries(const QComboBox* box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

// Steps through the box with arrow keys, so each entry on the way is chosen in turn: from 0 to 3
// it passes 1 and 2. If the index is already current, no key is sent. The index must be one of the
// box's entries, because the loops end only on reaching it.
void Choose(QComboBox* box, int index)
{
    box->setFocus();
    while (box->currentIndex() < index)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > index)
        QTest::keyClick(box, Qt::Key_Up);
}

} // namespace

class YearsWalkTest : public FlowTest {
    Q_OBJECT
protected:
    std::string RunFolder() override
    {
        // Kept from the first call only, so that a later call cannot take a temporary folder for
        // the original one.
        if (m_workingFolder.isEmpty())
            m_workingFolder = QDir::currentPath();
        m_folder = std::make_unique<QTemporaryDir>();
        for (const char* name : {"cquilvan", "default.in"})
            if (!QFile::copy(QStringLiteral(QUILVAN_BIN_DIR "/") + name, m_folder->filePath(name)))
                qFatal("cannot set up the program folder");
        QDir::setCurrent(m_folder->path()); // table.dat lands in the working folder
        return m_folder->path().toStdString();
    }
    // Undoes RunFolder. The working folder is put back first, because deleting the folder the
    // process stands in fails on some systems and leaves it without a valid working folder on
    // others.
    void AfterRun() override
    {
        QDir::setCurrent(m_workingFolder);
        m_folder.reset();
    }

private slots:
    void threeYearsFromLegacyFileToTable();

private:
    // Usable only between RunFolder and AfterRun, while m_folder is set.
    QString Folder(const QString& name) const { return m_folder->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_workingFolder;
};

void YearsWalkTest::threeYearsFromLegacyFileToTable()
{
    InputDataSet base;
    QVERIFY(ReadDataFile(kResources + "/default-base.in", base).has_value());
    const auto years = GeneratedYears();
    // The weather comes from the generated years, not from the climate section of base. This
    // format keeps the default units, so the values can be compared later without a conversion.
    const auto legacyBytes = legacy::LegacyFile(base, years, legacy::kDefaultUnitsCrLf);
    // error() may be called only when there is no value, hence the choice in the message.
    QVERIFY2(legacyBytes.has_value(), legacyBytes ? "" : legacyBytes.error().c_str());
    QVERIFY(WriteFileAtomically(FromQt(Folder("years.set")), *legacyBytes).has_value());

    // Convert.
    Click(m_run->flow->CurrentWindow(), "cmdConv");
    auto* dialog = Visible<ConversionDialog>();
    QVERIFY(dialog);
    TypeInto(Box(dialog, "Text1"), Folder("years.set"));
    TypeInto(Box(dialog, "Text2"), Folder("years.in"));
    Click(dialog, "ConvertButton");
    auto* progress = Visible<ConversionProgressWindow>();
    QVERIFY(progress);
    progress->SetStartPause(0);
    Click(progress, "CommConvert");
    Click(progress, "EndButton");
    QVERIFY(QFile::exists(Folder("years.in")));

    // Open it with "Data-File..." and go through the pages.
    m_run->dialogs.QueueFileName(Folder("years.in"));
    // The file name is queued before the click because the click itself asks for it. The same
    // order holds for the answers queued before the two later clicks.
    Click(OnlyWindow("frmInput1"), "cmdFile");
    Click(OnlyWindow("frmData"), "cmdCon");
    Click(OnlyWindow("frmData2"), "cmdContinue");
    Click(OnlyWindow("frmData3"), "cmdCont");
    Click(OnlyWindow("frmData4"), "cmdConti");
    auto* grid = qobject_cast<ClimateGrid*>(OnlyWindow("frmClim"));
    QVERIFY(grid);

    // Each year in the grid: its own days, 366 of them in 1984.
    auto* yearBox = grid->findChild<QComboBox*>("cboYear");
    QVERIFY(yearBox && yearBox->isVisible());
    QStringList titles;
    for (const auto& year : years)
        titles << ToQt(year.title);
    QCOMPARE(Entries(yearBox), titles);
    for (int y = 0; y < kYears; ++y) {
        Choose(yearBox, y);
        QCOMPARE(grid->ShownBlock(), y);
        const auto& days = years[static_cast<std::size_t>(y)].dayRows;
        for (int c = 0; c < 6; ++c) {
            // The first day stands in row 2, so day n is in row n + 1: the last day is in row 366
            // for 365 days and in row 367 for 366.
            QCOMPARE(grid->CellText(2, c), ToQt(days.front()[static_cast<std::size_t>(c)]));
            QCOMPARE(grid->CellText(int(days.size()) + 1, c), ToQt(days.back()[static_cast<std::size_t>(c)]));
        }
        // Row 367 is filled only in the leap year. As 1985 is chosen after 1984, this also shows
        // that the extra row is emptied again.
        QCOMPARE(grid->CellText(367, 0).isEmpty(), days.size() == 365);
    }

    // Run the real engine on the file as it is.
    m_run->dialogs.QueueAnswer(Dialogs::Answer::No);
    Click(grid, "cmdCont");
    FlowWindow* simulation = OnlyWindow("frmRuntime");
    QVERIFY(simulation);
    Click(simulation, "cmdStt");
    // Read with no wait in between, so the run has to be over when the click returns.
    QCOMPARE(simulation->findChild<QPlainTextEdit*>("Text1")->toPlainText(),
             QString("The simulation is complete."));
    Click(simulation, "cmdCont");
    auto* budget = qobject_cast<WaterBudgetWindow*>(OnlyWindow("frmWater"));
    QVERIFY(budget);
    const Session& session = m_run->session;
    QCOMPARE(session.YearCount(), kYears);

    // Every year in the budget window and the graph.
    auto* resultYear = budget->findChild<QComboBox*>("cboYear");
    QVERIFY(resultYear && resultYear->isVisible());
    QCOMPARE(Entries(resultYear), QStringList({"1983", "1984", "1985", "All years"}));
    QTableWidget* fixed = budget->FixedTable();
    // A table's cells belong to its viewport, and visualItemRect gives viewport coordinates, so
    // the click is sent there.
    QTest::mouseClick(fixed->viewport(), Qt::LeftButton, {},
                      fixed->visualItemRect(fixed->item(0, 0)).center());
    GraphWindow* graph = m_run->flow->Graph();
    QVERIFY(graph && graph->isVisible());
    for (int y = 0; y < kYears; ++y) {
        Choose(resultYear, y);
        const QString year = QString::number(kFirstYear + y);
        // With a single year chosen, columns 2 to 13 are its months and column 1 holds the figure
        // for the whole year.
        QCOMPARE(budget->CellText(0, 2).trimmed(), "JAN. " + year);
        QCOMPARE(budget->CellText(0, 13).trimmed(), "DEC. " + year);
        // The year's rain is its block's, and its balance closes.
        double rain = 0;
        // Item 0 of a day row is its label, and item 1 is the rain.
        for (const auto& day : years[static_cast<std::size_t>(y)].dayRows)
            rain += LeadingNumber(day[1]);
        QVERIFY(std::abs(budget->CellText(1, 1).toDouble() - rain) < 0.01);
        QVERIFY(std::abs(budget->CellText(17, 1).toDouble()) < 1e-3);
        // The graph was opened once and has to follow the year box, so its picture is taken anew
        // after each choice.
        const GraphPicture picture = graph->Picture();
        QCOMPARE(picture.frame.captions.front().text, "Year: " + year.toStdString());
        QCOMPARE(picture.curves.size(), std::size_t(1));
        QCOMPARE(picture.curves.front().points.size(), std::size_t(12));
    }
    // Each year after the first starts from the soil water the year before
    // ended with: its soil balance closes against that year's end.
    for (int y = 1; y < kYears; ++y) {
        // The table shows one year at a time, so the earlier year's end has to be read before the
        // next year is chosen.
        Choose(resultYear, y - 1);
        const double before = budget->CellText(16, 1).toDouble();
        Choose(resultYear, y);
        const auto value = [&](int row) { return budget->CellText(row, 1).toDouble(); };
        // Row 2 adds to the soil water; rows 10, 5 and 14 take from it. If the year before ended
        // at 30 and the change is 2.5, row 16 must show 32.5 to within 0.001.
        const double change = value(2) - value(10) - value(5) - value(14);
        QVERIFY2(std::abs(value(16) - before - change) < 1e-3,
                 qPrintable(QString("year %1: soil storage %2 after %3, change %4")
                                .arg(kFirstYear + y)
                                .arg(value(16))
                                .arg(before)
                                .arg(change)));
    }
    Choose(resultYear, 0);
    const QString endOfYear1 = budget->CellText(16, 1);
    // "All years" follows the single years, so its index is kYears. The columns from 2 on are now
    // years instead of months.
    Choose(resultYear, kYears);
    QCOMPARE(budget->MonthTable()->columnCount(), kYears);
    QCOMPARE(budget->CellText(0, 1), QString("MEAN"));
    for (int y = 0; y < kYears; ++y)
        QCOMPARE(budget->CellText(0, 2 + y), QString::number(kFirstYear + y));
    // Column 2 is the first year, and its text must be the very one shown when that year was
    // chosen alone.
    QCOMPARE(budget->CellText(16, 2), endOfYear1);
    const GraphPicture all = graph->Picture();
    QCOMPARE(all.frame.captions.front().text, std::string("Years: 1983-1985"));
    QCOMPARE(all.frame.xLabels.size(), std::size_t(kYears));
    // One point for each year here, against twelve months in the single-year graph.
    QCOMPARE(all.curves.front().points.size(), std::size_t(kYears));

    // Restart writes table.dat: every year's 18 lines, in order.
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(budget, "cmdExit");
    const auto table = ReadWholeFile(FromQt(Folder("table.dat")));
    QVERIFY(table.has_value());
    const QStringList lines = ToQt(*table).split("\r\n");
    // The file ends with a line break, so the split leaves an empty last piece: 18 * 3 + 1 = 55.
    // The years start at pieces 0, 18 and 36.
    QCOMPARE(lines.size(), 18 * kYears + 1);
    for (int y = 0; y < kYears; ++y)
        QVERIFY(lines[18 * y].contains("JAN. " + QString::number(kFirstYear + y)));
    QCOMPARE(m_run->flow->CurrentWindow()->objectName(), QString("frmInput1"));
}

QTEST_MAIN(YearsWalkTest)
#include "test_years_walk.moc"
