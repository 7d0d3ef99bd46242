// "Import Station Data..." of the climate grid, as a user goes through it:
// the columns shown before the import, the options, the refusals, the grid
// made again from the station's years, and the run of them.
#include "common/number_format.h"
#include "data/data_file.h"
#include "flow_test.h"
#include "gui_test_support.h"
#include "kit/session.h"
#include "pages/climate_grid.h"
#include "pages/station_import_window.h"
#include "station_table_writer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace quilvan;
using namespace quilvan::testing;
using namespace quilvan::station_fixture;

namespace {

// A file that cannot be opened gives an empty array, so a missing data file shows up as a failed
// comparison in the test that reads it.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class StationImportTest : public EngineFolderTest {
    Q_OBJECT
public:
    StationImportTest() : EngineFolderTest("station", QUILVAN_BIN_DIR) {}
private slots:
    void columnsFirstThenTheStationsYears();
    void optionsThatAreRefused_data();
    void optionsThatAreRefused();
    void changedCellsAreAskedAbout();
    void cancelKeepsEverything();
    void enterDataKeepsTheStationsTitle();
    void temperatureRangeIntoTheModelSection();

private:
    // A table of the layout in the test's folder, under name.
    QString WriteTable(const QString& name, const StationTableLayout& layout) const;
    ClimateGrid* OpenGridOfTheDefaultFile();
    StationImportWindow* OpenImport(ClimateGrid* grid, const QString& table);
    QStringList ColumnCells(StationImportWindow* window, int column) const;
};

// The table is written in binary mode, so its line ends stay as the layout made them. A failed or
// short write marks the test as failed, but the path is returned all the same, because qFail does
// not leave the function. The file is closed on return, so the caller finds it complete.
QString StationImportTest::WriteTable(const QString& name, const StationTableLayout& layout) const
{
    const std::string text = StationTableText(layout);
    QFile file(Folder(name));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
        QTest::qFail("cannot write the table", __FILE__, __LINE__);
    return Folder(name);
}

// Every page already holds the default file's values, so the Continue buttons are enough to reach
// the grid. The result is null if the window found is not a ClimateGrid, which is why callers
// check it.
ClimateGrid* StationImportTest::OpenGridOfTheDefaultFile()
{
    Click(OnlyWindow("frmInput1"), "cmdDef");
    Click(OnlyWindow("frmData"), "cmdCon");
    Click(OnlyWindow("frmData2"), "cmdContinue");
    Click(OnlyWindow("frmData3"), "cmdCont");
    Click(OnlyWindow("frmData4"), "cmdConti");
    return qobject_cast<ClimateGrid*>(OnlyWindow("frmClim"));
}

StationImportWindow* StationImportTest::OpenImport(ClimateGrid* grid, const QString& table)
{
    Click(grid, "cmdStation");
    auto* window = qobject_cast<StationImportWindow*>(m_run->flow->StationImport());
    // The window is made by the flow and not returned by the click, so it is fetched and tested
    // here. Callers have to check for null, since qFail only records the failure.
    if (!window || !window->isVisible()) {
        QTest::qFail("the import window did not open", __FILE__, __LINE__);
        return nullptr;
    }
    // The file name has to be waiting before Browse is clicked, because the click asks for it at
    // once.
    m_run->dialogs.QueueFileName(table);
    Click(window, "cmdBrowse");
    return window;
}

// Gives one column of the window's table from top to bottom: column 0 has the header names, column
// 1 their meaning and column 2 their units. The lists run in the same row order, so the index of a
// name in column 0 finds its unit in column 2.
QStringList StationImportTest::ColumnCells(StationImportWindow* window, int column) const
{
    QStringList cells;
    QTableWidget* table = window->ColumnTable();
    for (int r = 0; r < table->rowCount(); ++r)
        cells << table->item(r, column)->text();
    return cells;
}

void StationImportTest::columnsFirstThenTheStationsYears()
{
    StationTableLayout layout;
    layout.years = 3;
    layout.decimalComma = true;
    const QString path = WriteTable("lindenhof.csv", layout);
    ClimateGrid* grid = OpenGridOfTheDefaultFile();
    QVERIFY(grid);
    StationImportWindow* window = OpenImport(grid, path);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QString("Quilvan - [Import Station Data]"));
    QCOMPARE(m_run->dialogs.fileRequests.back().title, QString("Select a station table:"));
    // The grid waits while the import window is up.
    QVERIFY(!grid->isEnabled());

    // What the header names, before anything is read.
    QCOMPARE(window->findChild<QLabel*>("lblFile")->text(), path);
    // These names are checked before they are used as indexes: indexOf gives -1 for a missing
    // name, which is no valid index into the other lists.
    const QStringList names = ColumnCells(window, 0);
    for (const char* name :
         {"date", "precipitation_mm", "radiation_MJ_m2", "relative_humidity_pct", "wind_m_s"})
        QVERIFY2(names.contains(name), name);
    const QStringList units = ColumnCells(window, 2);
    QCOMPARE(units[names.indexOf("date")], QString("YYYY-MM-DD"));
    QCOMPARE(units[names.indexOf("precipitation_mm")], QString("mm, into cm"));
    QCOMPARE(units[names.indexOf("wind_m_s")], QString("m/s at 2 m"));
    QCOMPARE(ColumnCells(window, 1)[names.indexOf("radiation_MJ_m2")], QString("solar radiation"));
    const QString ignored = window->findChild<QLabel*>("lblIgnored")->text();
    QVERIFY2(ignored.startsWith("Not read: ") && ignored.contains("station_id") &&
                 ignored.contains("snow_depth_cm"),
             qPrintable(ignored));
    QVERIFY(window->findChild<QPushButton*>("cmdImport")->isEnabled());

    // Without the decimal comma the first number is refused, as the batch
    // command refuses it, and nothing changes.
    const auto before = m_run->session.DataSet;
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(window, "cmdImport");
    QVERIFY(window->isVisible());
    // This refers to an entry in the list of messages, so it is read to the end before the next
    // click, which may add to that list.
    const auto& refusal = m_run->dialogs.messages.back();
    QCOMPARE(refusal.icon, Dialogs::Icon::Exclamation);
    QVERIFY2(refusal.text.startsWith("The station table cannot be imported; nothing was changed.\n\n" + path +
                                     ": line 5: column "),
             qPrintable(refusal.text));
    // The whole data set is compared, so a partly finished import would be noticed too.
    QVERIFY(m_run->session.DataSet == before);

    // The options as a user sets them: decimal comma, the wind at 10 m.
    // On its box, where a user clicks it.
    auto* comma = window->findChild<QCheckBox*>("chkComma");
    // Without a position mouseClick aims at the centre of the widget, which may lie beyond the box
    // and its label when the widget is stretched.
    QTest::mouseClick(comma, Qt::LeftButton, {}, QPoint(6, comma->height() / 2));
    QVERIFY(comma->isChecked());
    TypeInto(window->findChild<QLineEdit*>("txtWindHeight"), "10");
    // The unit text follows the height as soon as it is typed, before any import.
    QCOMPARE(ColumnCells(window, 2)[names.indexOf("wind_m_s")],
             QString("m/s at 10 m, brought to 2 m by the FAO-56 log profile"));
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(window, "cmdImport");
    const auto& told = m_run->dialogs.messages.back();
    QVERIFY2(
        told.text.startsWith("Read 3 years (1981 to 1983), 1095 days, from lindenhof.csv. They replace every "
                             "climate block of the data set; the parameters stay."),
        qPrintable(told.text));

    // A grid made afresh from the station's years, with a Year box.
    auto* imported = qobject_cast<ClimateGrid*>(OnlyWindow("frmClim"));
    QVERIFY(imported && imported->isEnabled());
    // A finished import takes its window away, and the flow no longer hands one out.
    QCOMPARE(m_run->flow->StationImport(), nullptr);
    auto* year = imported->findChild<QComboBox*>("cboYear");
    QVERIFY(year);
    QCOMPARE(year->count(), 3);
    QCOMPARE(year->itemText(0), QString("1981 daily weather of the station table lindenhof.csv"));
    QCOMPARE(year->itemText(2), QString("1983 daily weather of the station table lindenhof.csv"));
    // CellText counts two rows and one column more than the table widget: row 2 is the first day,
    // and column 0 is the label at its left.
    QCOMPARE(imported->CellText(2, 0), QString("Jan:1"));
    const StationRecord first = StationRecords(layout).front();
    // The table gives millimetres and the grid shows centimetres, so tenths of a millimetre are
    // divided by 100: 123 tenths are 12.3 mm, shown as 1.230.
    QCOMPARE(imported->CellText(2, 1),
             QString::fromStdString(FormatFixed(first.precipitationTenths / 100.0, 3)));

    // The station's climate runs without the question before a simulation:
    // no data file holds it yet, so the save window comes instead.
    m_run->dialogs.QueueSaveChoice({false, {}});
    Click(imported, "cmdCont");
    FlowWindow* run = OnlyWindow("frmRuntime");
    QVERIFY(run);
    // The two messages are the refusal and the report of the import. A question before the
    // simulation would have made a third.
    QCOMPARE(m_run->dialogs.messages.size(), 2);
    // The run's file is written although the save was declined. Looking for the second year shows
    // that the further climate blocks are in it, not just the first.
    QVERIFY(Bytes(Folder("datain.n1c")).contains("1982 daily weather of the station table lindenhof.csv"));
    Click(run, "cmdStt");
    Click(run, "cmdCont");
    QWidget* budget = OnlyWindow("frmWater");
    QVERIFY(budget);
    QCOMPARE(budget->findChild<QComboBox*>("cboYear")->count(), 3 + 1); // and All years
}

void StationImportTest::optionsThatAreRefused_data()
{
    QTest::addColumn<QString>("windHeight");
    QTest::addColumn<bool>("noWind"); // a table without a wind column
    QTest::addColumn<QString>("problem");
    QTest::newRow("wind height no number")
        << "ten" << false << "The wind height \"ten\" is no number of metres from 0.5 to 100.";
    QTest::newRow("wind height too high")
        << "150" << false << "The wind height \"150\" is no number of metres from 0.5 to 100.";
    // The height 2 is valid here, so the missing column is the only thing left to complain about.
    QTest::newRow("no wind column") << "2" << true << "line 4: ";
}

void StationImportTest::optionsThatAreRefused()
{
    QFETCH(QString, windHeight);
    QFETCH(bool, noWind);
    QFETCH(QString, problem);
    StationTableLayout layout;
    layout.years = 1;
    QString path = WriteTable("station.csv", layout);
    if (noWind) {
        QByteArray text = Bytes(path);
        // Only the header's name changes. The wind numbers stay in the rows, but nothing says any
        // more what they are.
        text.replace("wind_m_s", "breeze");
        // Opening for writing cuts the file to nothing first, which matters because the new text
        // is shorter than the old. The file is closed at the end of this block, before the import
        // window reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    }
    StationImportWindow* window = OpenImport(OpenGridOfTheDefaultFile(), path);
    QVERIFY(window);
    TypeInto(window->findChild<QLineEdit*>("txtWindHeight"), windHeight);
    const QString shown = window->findChild<QLabel*>("lblProblem")->text();
    QVERIFY2(shown.contains(problem), qPrintable(shown));
    if (noWind)
        QVERIFY2(shown.startsWith(path + ": line 4: ") && shown.contains("wind"), qPrintable(shown));
    // A problem shows while the user is still setting options: the import button is off and the
    // column list is empty, so there is nothing to click and no message to answer.
    QVERIFY(!window->findChild<QPushButton*>("cmdImport")->isEnabled());
    QCOMPARE(window->ColumnTable()->rowCount(), 0);
}

void StationImportTest::changedCellsAreAskedAbout()
{
    ClimateGrid* grid = OpenGridOfTheDefaultFile();
    QVERIFY(grid);
    QTableWidget* table = grid->Grid();
    // An item view takes its mouse events on the viewport, and visualItemRect gives the place in
    // the viewport's coordinates. The click picks the cell that Text1 then edits.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(table->item(0, 0)).center());
    TypeInto(grid->findChild<QLineEdit*>("Text1"), "9");
    // Asked before the import window exists, so a No leaves nothing to close.
    m_run->dialogs.QueueAnswer(Dialogs::Answer::No);
    Click(grid, "cmdStation");
    QCOMPARE(
        m_run->dialogs.messages.back().text,
        QString("The climate grid holds 1 changed cell. Station data replace every climate block, and these "
                "changes with them.\n\nImport station data anyway?"));
    QCOMPARE(m_run->flow->StationImport(), nullptr);
    // This is the cell clicked above, (0, 0) in the table widget, and it still holds the changed
    // value.
    QCOMPARE(grid->CellText(2, 1), QString("9.00"));
}

void StationImportTest::cancelKeepsEverything()
{
    StationTableLayout layout;
    layout.years = 1;
    ClimateGrid* grid = OpenGridOfTheDefaultFile();
    const auto before = m_run->session.DataSet;
    StationImportWindow* window = OpenImport(grid, WriteTable("station.csv", layout));
    QVERIFY(window);
    Click(window, "cmdCancel");
    // The very same grid object comes back. Only a finished import makes a new one.
    QCOMPARE(OnlyWindow("frmClim"), grid);
    QVERIFY(grid->isEnabled());
    QVERIFY(m_run->session.DataSet == before);
    QVERIFY(!m_run->session.ClimateImported);
    // Closed through its frame, the window lets the grid go on as well.
    window = OpenImport(grid, WriteTable("station.csv", layout));
    QVERIFY(window);
    window->close();
    // A window deleted with deleteLater goes only when the event loop handles the request, so the
    // pending deletions are carried out here before the grid is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(grid->isEnabled());
    // Closing this window must not be taken for closing the program.
    QCOMPARE(m_run->ends, 0);
}

void StationImportTest::enterDataKeepsTheStationsTitle()
{
    StationTableLayout layout;
    layout.years = 2;
    // A first year other than the 1981 of the other tests shows that the title follows the table.
    layout.firstYear = 1990;
    const QString path = WriteTable("station.csv", layout);
    Click(OnlyWindow("frmInput1"), "cmdEdit");
    FlowWindow* page1 = OnlyWindow("frmData");
    TypeInto(Box(page1, "Text1"), "52");
    FillEmptyBoxes(page1, "1.5");
    Click(page1, "cmdCon");
    FillEmptyBoxes(OnlyWindow("frmData2"), "2");
    Click(OnlyWindow("frmData2"), "cmdContinue");
    FlowWindow* page3 = OnlyWindow("frmData3");
    // As on the other pages, the count comes before the filling. A count of 1 sets layers 2 to 5
    // to N/A, so their soil values need no numbers.
    TypeInto(Box(page3, "Text1"), "1");
    FillEmptyBoxes(page3, "0.3");
    Click(page3, "cmdCont");
    FlowWindow* page4 = OnlyWindow("frmData4");
    TypeInto(Box(page4, "Text1"), "3");
    FillEmptyBoxes(page4, "0.25");
    Click(page4, "cmdConti");
    StationImportWindow* window = OpenImport(qobject_cast<ClimateGrid*>(OnlyWindow("frmClim")), path);
    QVERIFY(window);
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(window, "cmdImport");
    Click(OnlyWindow("frmClim"), "cmdCont");
    QVERIFY(OnlyWindow("frmRuntime"));
    // The title that names the first year stays: the engine dates its months by it.
    InputDataSet written;
    // The file is read back through the program's own reader, so the title is checked where the
    // data set keeps it and not just somewhere in the text.
    QVERIFY(ReadDataFile(Folder("datain.n1c").toStdString(), written));
    QCOMPARE(QString::fromStdString(written.ClimateLines[0]),
             QString("1990 daily weather of the station table station.csv"));
    // The first year lives in ClimateLines and each later one in a further block, so two years
    // leave one block here.
    QCOMPARE(written.FurtherClimateBlocks.size(), std::size_t(1));
}

// Tmax and Tmin of the table become the model section's temperature range,
// which the import tells of and the run's data file carries.
void StationImportTest::temperatureRangeIntoTheModelSection()
{
    StationTableLayout layout;
    layout.years = 2;
    std::array<double, 12> sum{};
    std::array<int, 12> count{};
    // Works out the expected line from the records the table was made of, independently of the
    // import. Days of the same calendar month in both years go into one sum.
    for (const StationRecord& record : StationRecords(layout)) {
        const auto m = static_cast<std::size_t>(static_cast<unsigned>(record.date.month()) - 1);
        // Tenths of a degree become degrees: 215 and 87 give 12.8.
        sum[m] += (record.tmaxTenths - record.tminTenths) / 10.0;
        ++count[m];
    }
    QString expected = "temperature_range_C =";
    // The mean is rounded to two decimals, so 9.876 becomes 9.88. The two years together hold days
    // of every month, so no count is zero.
    for (std::size_t m = 0; m < 12; ++m)
        expected += " " + QString::fromStdString(NumberText(std::round(sum[m] / count[m] * 100) / 100));
    StationImportWindow* window = OpenImport(OpenGridOfTheDefaultFile(), WriteTable("station.csv", layout));
    QVERIFY(window);
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(window, "cmdImport");
    const QString told = m_run->dialogs.messages.back().text;
    QVERIFY2(told.contains("the day's temperature range, Tmax - Tmin averaged over each calendar month, goes "
                           "into the model section: " +
                           expected),
             qPrintable(told));
    // The section holds this single line and nothing else.
    QCOMPARE(m_run->session.DataSet.ModelSection,
             std::optional(std::vector<std::string>{expected.toStdString()}));
    m_run->dialogs.QueueSaveChoice({false, {}});
    Click(OnlyWindow("frmClim"), "cmdCont");
    QVERIFY(OnlyWindow("frmRuntime"));
    // The model section closes the file: a blank line, its heading and the one line, with CR LF
    // line ends. Anything written after it would fail this check.
    QVERIFY(Bytes(Folder("datain.n1c")).endsWith("\r\n\r\n[model]\r\n" + expected.toLatin1() + "\r\n"));
}

QTEST_MAIN(StationImportTest)
#include "test_station_import.moc"
