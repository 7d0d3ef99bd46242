// The daily view, opened from the results after a run of the real engine:
// what it shows for a year and for all years, the zoom by the day boxes and
// by a drag, its exports, and the refusals of a daily file it cannot use.
#include "budget/budget_csv.h"
#include "budget/daily_file.h"
#include "common/file_io.h"
#include "flow_test.h"
#include "gui_test_support.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"
#include "results/daily_plot.h"
#include "results/daily_window.h"
#include "results/graph_drawing.h"
#include "results/water_budget_window.h"

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTemporaryDir>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

// The build passes the folder as a string literal, which QStringLiteral requires. File names are
// appended with their own leading slash.
const QString kData = QStringLiteral(QUILVAN_TEST_DATA);
// The same texts pick the entry to choose in the export test's rows, so an entry renamed in the
// program has to change here and there.
const QStringList kDailyMenu{"Copy", "Save As...", "Save As (2x)...", "Export CSV..."};

// A file that cannot be opened reads as empty, so a missing export fails the checks on its
// content. Without the text flag the carriage returns stay in, and the CSV checks look for them.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Types a day into a day box and presses Enter, as a user does.
void TypeDay(QSpinBox* box, int day)
{
    // A failed check leaves only this helper: the failure is recorded and the calling test goes on
    // with its next line.
    QVERIFY(box);
    box->setFocus();
    // With the old number selected the typed digits replace it. Otherwise 181 typed into a box
    // holding 365 would be added to those digits.
    box->selectAll();
    QTest::keyClicks(box, QString::number(day));
    // Enter ends the edit, so the number counts as entered even if the box does not report each
    // digit while it is typed.
    QTest::keyClick(box, Qt::Key_Return);
}

// The pixel column of the middle of a row on the plot.
int RowX(const DailyGraph& graph, int row)
{
    // The rows shown run from first up to but not including last, and half a row is added to reach
    // the middle. With 0 and 365, row 9 lies at 9.5 / 365, about 2.6 percent of the plot's width.
    // An empty range would divide by zero.
    const double share = (row - graph.first + 0.5) / (graph.last - graph.first);
    return static_cast<int>((graph.plotLeft + share * (graph.plotRight - graph.plotLeft)) / kTwipsPerPixel);
}

} // namespace

// Qt Test calls a slot once for each row made by the slot of the same name ending in _data. Every
// test goes through the whole flow of windows again, so none relies on what another one left open.
class DailyViewTest : public EngineFolderTest {
    Q_OBJECT
public:
    DailyViewTest() : EngineFolderTest("daily", QUILVAN_BIN_DIR) {}
private slots:
    void dailyViewOfTheDefaultRun();
    void zoomByTheBoxesAndByADrag();
    void exportsAreWhatTheViewShows_data();
    void exportsAreWhatTheViewShows();
    void followsTheYearBox();
    void unusableDailyFilesAreRefused_data();
    void unusableDailyFilesAreRefused();

private:
    // From the main window to the budget window: the default data set, or
    // the data file at dataFile, run unchanged.
    WaterBudgetWindow* RunToResults(const QString& dataFile = {});
    DailyWindow* OpenDaily(WaterBudgetWindow* budget);
    DailyValues EngineDays() const;
};

// Walks the windows in the order a user meets them, each click opening the window the next line
// looks for. The result is null if the last window is not a WaterBudgetWindow, so the tests verify
// it before they use it.
WaterBudgetWindow* DailyViewTest::RunToResults(const QString& dataFile)
{
    if (dataFile.isEmpty()) {
        Click(OnlyWindow("frmInput1"), "cmdDef");
    } else {
        // The name is queued before the click because the file dialog is asked for while the click
        // is being handled.
        m_run->dialogs.QueueFileName(dataFile);
        Click(OnlyWindow("frmInput1"), "cmdFile");
    }
    Click(OnlyWindow("frmData"), "cmdCon");
    Click(OnlyWindow("frmData2"), "cmdContinue");
    Click(OnlyWindow("frmData3"), "cmdCont");
    Click(OnlyWindow("frmData4"), "cmdConti");
    // Leaving this window brings up a question, answered No here. It stays in the list of
    // messages, which is why later checks count one message or look at the last one.
    m_run->dialogs.QueueAnswer(Dialogs::Answer::No);
    Click(OnlyWindow("frmClim"), "cmdCont");
    // Both buttons belong to this window: the first starts the run, the second goes on to the
    // results.
    FlowWindow* run = OnlyWindow("frmRuntime");
    Click(run, "cmdStt");
    Click(run, "cmdCont");
    return qobject_cast<WaterBudgetWindow*>(OnlyWindow("frmWater"));
}

DailyWindow* DailyViewTest::OpenDaily(WaterBudgetWindow* budget)
{
    Click(budget, "cmdDaily");
    DailyWindow* daily = m_run->flow->Daily();
    // The order matters: a null pointer must stop the test of visibility, and waiting makes sense
    // only for a window that was shown.
    if (!daily || !daily->isVisible() || !QTest::qWaitForWindowExposed(daily))
        QTest::qFail("the daily view did not open", __FILE__, __LINE__);
    // qFail records the failure but does not return, and the QVERIFY macros cannot be used in a
    // function that returns a value. The pointer may therefore be null here, and callers check it.
    return daily;
}

DailyValues DailyViewTest::EngineDays() const
{
    // Reads the file the engine left in its folder, so the view is compared with the run itself
    // and not with numbers kept in the test.
    auto days = ReadDailyFile(Folder("daily.csv").toStdString());
    // qFatal ends the whole test program, so the value below is taken only when there is one.
    if (!days)
        qFatal("%s", days.error().Message().c_str());
    return std::move(*days);
}

void DailyViewTest::dailyViewOfTheDefaultRun()
{
    WaterBudgetWindow* budget = RunToResults();
    QVERIFY(budget);
    // The monthly results are the engine's as before.
    QCOMPARE(budget->CellText(1, 1).trimmed(), QString("85.3200"));
    DailyWindow* daily = OpenDaily(budget);
    QVERIFY(daily);
    QCOMPARE(daily->windowTitle(), QString("Quilvan - [Daily Water]"));
    QCOMPARE(daily->Caption(), QString("Daily water: 2001-01-01 to 2001-12-31, 365 days"));
    QCOMPARE(daily->findChild<QLabel*>("lblRange")->text(), QString("2001-01-01 to 2001-12-31, 365 days"));
    auto* from = daily->findChild<QSpinBox*>("spnFrom");
    auto* to = daily->findChild<QSpinBox*>("spnTo");
    // The boxes count days from 1 and include both ends, while FirstRow and LastRow count from 0
    // and leave the last one out.
    QCOMPARE(from->value(), 1);
    QCOMPARE(to->value(), 365);
    QCOMPARE(to->maximum(), 365);

    // A bar for every day with rain (and one in the legend), a line for
    // runoff, drainage and each of the three layers, a point a day.
    const DailyValues days = EngineDays();
    const auto rain = days.Numbers("precipitation_cm").value();
    const auto rainyDays = std::ranges::count_if(rain, [](double v) { return v > 0; });
    // Guards the next count: with hardly any rain in the data, a plot that lost its bars could
    // still pass.
    QVERIFY(rainyDays > 100);
    const DailyGraph graph = daily->Graph();
    QCOMPARE(static_cast<qsizetype>(graph.picture.bars.size()), rainyDays + 1);
    QStringList names;
    for (const GraphCurve& curve : graph.picture.curves) {
        names << QString::fromStdString(curve.name.text);
        QCOMPARE(curve.points.size(), std::size_t(365));
    }
    QCOMPARE(names, (QStringList{"Runoff", "Drainage", "Layer 1", "Layer 2", "Layer 3"}));

    // On the screen: the wettest day's bar hangs from the top in blue, and
    // layer 3's line holds its water of the last day.
    const QImage shown = daily->Plot()->grab().toImage();
    // The view shows the whole year from row 0, so the position in the column is also the row on
    // the plot. Of equal maxima the first is taken.
    const auto wettest = std::ranges::max_element(rain) - rain.begin();
    // Bars carry no day number, so the one wanted is found by its pixel column. RowX cuts off the
    // fraction, hence a tolerance of just under one pixel.
    const GraphLine* bar = nullptr;
    for (const GraphLine& line : graph.picture.bars)
        if (std::abs(line.from.x / kTwipsPerPixel - RowX(graph, static_cast<int>(wettest))) < 1)
            bar = &line;
    QVERIFY(bar);
    QVERIFY(ColourNear(shown, bar->from.x / kTwipsPerPixel, (bar->from.y + bar->to.y) / 2 / kTwipsPerPixel,
                       QColor(0, 90, 200)));
    // Index 4 is layer 3 by the order of names checked above, and its last point is day 365.
    const GraphPoint last = graph.picture.curves[4].points.back();
    QVERIFY(ColourNear(shown, last.x / kTwipsPerPixel, last.y / kTwipsPerPixel, QColor(120, 0, 160)));
}

void DailyViewTest::zoomByTheBoxesAndByADrag()
{
    DailyWindow* daily = OpenDaily(RunToResults());
    QVERIFY(daily);
    auto* from = daily->findChild<QSpinBox*>("spnFrom");
    auto* to = daily->findChild<QSpinBox*>("spnTo");
    auto* range = daily->findChild<QLabel*>("lblRange");
    // April to June.
    TypeDay(to, 181);
    TypeDay(from, 91);
    // January to March of 2001 have 90 days, so April 1 is day 91 and row 90. June 30 is day 181,
    // which as an excluded end is row 181, and 181 - 90 gives the 91 days.
    QCOMPARE(daily->FirstRow(), 90);
    QCOMPARE(daily->LastRow(), 181);
    QCOMPARE(range->text(), QString("2001-04-01 to 2001-06-30, 91 days"));
    QCOMPARE(daily->Caption(), QString("Daily water: 2001-04-01 to 2001-06-30, 91 days"));
    const DailyGraph april = daily->Graph();
    QCOMPARE(april.first, 90);
    QCOMPARE(april.picture.curves.front().points.size(), std::size_t(91));
    // The months under the lower panel.
    QStringList labels;
    for (const GraphText& label : april.picture.frame.xLabels)
        labels << QString::fromStdString(label.text);
    QCOMPARE(labels, (QStringList{"Apr 2001", "May", "Jun"}));

    // A from after the to shows the days between them.
    TypeDay(from, 200);
    // The to box still holds 181, so the two ends change places: days 181 to 200 are rows 180 up
    // to 200.
    QCOMPARE(daily->FirstRow(), 180);
    QCOMPARE(daily->LastRow(), 200);

    // A drag across the plot from day 10 to day 15 of those shown.
    daily->ShowAllDays();
    // Taken before the drag, since zooming changes where a row lies. All three mouse positions
    // must come from the same layout.
    const DailyGraph all = daily->Graph();
    DailyPlot* plot = daily->Plot();
    const int y = plot->height() / 2;
    QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(RowX(all, 9), y));
    QTest::mouseMove(plot, QPoint(RowX(all, 12), y));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(RowX(all, 14), y));
    // The release on row 14 sets the end, not the move to row 12 on the way: rows 9 to 14, with 15
    // as the excluded end, are days 10 to 15.
    QCOMPARE(daily->FirstRow(), 9);
    QCOMPARE(daily->LastRow(), 15);
    QCOMPARE(from->value(), 10);
    QCOMPARE(to->value(), 15);
    QCOMPARE(range->text(), QString("2001-01-10 to 2001-01-15, 6 days"));
    // Six days: a label a day.
    QCOMPARE(daily->Graph().picture.frame.xLabels.front().text, std::string("10 Jan"));
    // A click zooms nothing.
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(RowX(daily->Graph(), 11), y));
    // A click is a press and a release on one day. Taken for a drag it would leave one day in view
    // instead of six.
    QCOMPARE(daily->LastRow() - daily->FirstRow(), 6);

    Click(daily, "cmdAll");
    QCOMPARE(daily->FirstRow(), 0);
    QCOMPARE(daily->LastRow(), 365);
    QCOMPARE(range->text(), QString("2001-01-01 to 2001-12-31, 365 days"));
    // Close hides the view; the budget window stays and opens it again.
    Click(daily, "cmdExit");
    QVERIFY(OnlyWindow("frmWater"));
    QVERIFY(OpenDaily(qobject_cast<WaterBudgetWindow*>(OnlyWindow("frmWater"))));
    QCOMPARE(m_run->ends, 0);
}

void DailyViewTest::exportsAreWhatTheViewShows_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("factor");
    QTest::newRow("png") << "Save As..."
                         << "days.png" << 1;
    QTest::newRow("png twice the size") << "Save As (2x)..."
                                        << "days.png" << 2;
    // The upper-case extension shows that the format is recognised whatever the case of its
    // letters.
    QTest::newRow("svg") << "Save As..."
                         << "days.SVG" << 1;
    QTest::newRow("csv") << "Export CSV..."
                         << "days.csv" << 1;
    QTest::newRow("clipboard") << "Copy" << QString() << 1;
}

void DailyViewTest::exportsAreWhatTheViewShows()
{
    QFETCH(QString, entry);
    QFETCH(QString, fileName);
    QFETCH(int, factor);
    DailyWindow* daily = OpenDaily(RunToResults());
    QVERIFY(daily);
    // Day numbers as in the boxes, both ends included: 151 days precede June 1, and August 31 is
    // day 243, so 92 days are shown.
    daily->ShowDays(152, 243); // June to August
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    if (!fileName.isEmpty())
        m_run->dialogs.QueueFileName(path);
    // Emptied first, so that a picture left from before cannot pass for the copy.
    QGuiApplication::clipboard()->clear();
    ChooseFromMenu(daily->Plot(), QPoint(200, 200), daily->ContextMenu(), kDailyMenu, entry);
    QVERIFY(m_run->dialogs.messages.size() == 1); // the question before the run, nothing since
    const QImage shown = daily->Plot()->grab().toImage();

    if (entry == "Copy") {
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                 shown.convertToFormat(QImage::Format_RGB32));
        return;
    }
    QCOMPARE(m_run->dialogs.fileRequests.back().title, entry == "Export CSV..." ? "Export CSV"
                                                       : factor == 1            ? "Save Graph As"
                                                                                : "Save Graph As (2x)");
    if (fileName.endsWith(".csv")) {
        // The days shown, the columns as the daily file names them, every
        // value the engine's text.
        const DailyValues days = EngineDays();
        // Splitting at the line feed leaves the carriage return on each line and an empty piece
        // after the last one. That piece proves the file ends with a line break.
        QList<QByteArray> lines = Bytes(path).split('\n');
        QCOMPARE(lines.takeLast(), QByteArray());
        QCOMPARE(lines.size(), 1 + 92);
        QCOMPARE(lines[0], QByteArray("date,precipitation_cm,runoff_cm,drainage_cm,water_1_cm,water_2_cm,"
                                      "water_3_cm\r"));
        QVERIFY(lines[1].startsWith("2001-06-01,"));
        QVERIFY(lines.last().startsWith("2001-08-31,"));
        const QList<QByteArray> engineLines = Bytes(Folder("daily.csv")).split('\n');
        // The engine's file also has columns the export leaves out, such as simulated_year, so
        // cells are matched by column name and not by position.
        const QList<QByteArray> engineNames = engineLines[0].trimmed().split(',');
        const QList<QByteArray> names = lines[0].trimmed().split(',');
        for (int r = 1; r <= 92; ++r) {
            const QList<QByteArray> cells = lines[r].trimmed().split(',');
            const QList<QByteArray> engineCells = engineLines[151 + r].trimmed().split(',');
            for (qsizetype c = 0; c < names.size(); ++c)
                QCOMPARE(cells[c], engineCells[engineNames.indexOf(names[c])]);
        }
        return;
    }
    if (fileName.endsWith(".png")) {
        QImage saved;
        QVERIFY(saved.load(path, "PNG"));
        QCOMPARE(saved.size(), shown.size() * factor);
        if (factor == 1)
            QCOMPARE(saved.convertToFormat(QImage::Format_RGB32),
                     shown.convertToFormat(QImage::Format_RGB32));
        return;
    }
    // Found by a plain search, so the caption has to be written into the SVG as text and not as
    // outlines.
    QVERIFY(Bytes(path).contains("Daily water: 2001-06-01 to 2001-08-31, 92 days"));
    QSvgRenderer renderer(path);
    QVERIFY(renderer.isValid());
    // With a view box as large as the plot, one unit of the drawing is one pixel, and the points
    // of the graph can be looked up unscaled.
    QCOMPARE(renderer.viewBox().size(), shown.size());
    QImage drawn(shown.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    renderer.render(&painter);
    painter.end();
    // The layers' lines where the view draws them.
    for (const GraphCurve& curve : daily->Graph().picture.curves) {
        const GraphPoint at = curve.points[curve.points.size() / 2];
        QVERIFY2(ColourNear(drawn, at.x / kTwipsPerPixel, at.y / kTwipsPerPixel,
                            QColor(curve.colour.red, curve.colour.green, curve.colour.blue)),
                 curve.name.text.c_str());
    }
}

void DailyViewTest::followsTheYearBox()
{
    WaterBudgetWindow* budget = RunToResults(kData + "/datafile/two_years.in");
    QVERIFY(budget);
    DailyWindow* daily = OpenDaily(budget);
    QVERIFY(daily);
    QCOMPARE(daily->Caption(), QString("Year 1 of 2: 1999-01-01 to 1999-12-31, 365 days"));
    auto* year = budget->findChild<QComboBox*>("cboYear");
    QVERIFY(year);
    year->setFocus();
    QTest::keyClick(year, Qt::Key_Down);
    QCOMPARE(daily->Caption(), QString("Year 2 of 2: 2000-01-01 to 2000-12-31, 366 days"));
    QCOMPARE(daily->findChild<QSpinBox*>("spnTo")->maximum(), 366);
    // Rows count through the whole file, so the second year begins at row 365, while the boxes
    // start again at 1 for the year shown.
    QCOMPARE(daily->FirstRow(), 365);
    QTest::keyClick(year, Qt::Key_Down); // All years
    QCOMPARE(daily->Caption(), QString("All years: 1999-01-01 to 2000-12-31, 731 days"));
    TypeDay(daily->findChild<QSpinBox*>("spnFrom"), 335);
    TypeDay(daily->findChild<QSpinBox*>("spnTo"), 425);
    // Day 335 is December 1, after 334 days of 1999. Day 425 is 365 + 60, which is February 29 of
    // the leap year 2000.
    QCOMPARE(daily->Caption(), QString("All years: 1999-12-01 to 2000-02-29, 91 days"));
}

void DailyViewTest::unusableDailyFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("dailyText"); // empty: the engine writes none
    QTest::addColumn<QString>("problem");
    QTest::newRow("none written") << QByteArray() << "cannot be opened: No such file or directory";
    QTest::newRow("a damaged cell")
        << QByteArray("date,simulated_year,precipitation_cm,runoff_cm,drainage_cm,water_1_cm\r\n"
                      "2001-01-01,1,0.5,0,0.1,3\r\n2001-01-02,1,0,0,x1,3\r\n")
        << "line 3: column drainage_cm: \"x1\" is not a number";
    QTest::newRow("no layer") << QByteArray("date,simulated_year,precipitation_cm,runoff_cm,drainage_cm\r\n"
                                            "2001-01-01,1,0.5,0,0.1\r\n")
                              << "has no column water_1_cm";
    QTest::newRow("other years") << QByteArray(
                                        "date,simulated_year,precipitation_cm,runoff_cm,drainage_cm,"
                                        "water_1_cm\r\n2001-01-01,1,0,0,0,3\r\n2002-01-01,2,0,0,0,3\r\n")
                                 << "holds 2 years of days; the results hold 1";
}

void DailyViewTest::unusableDailyFilesAreRefused()
{
    QFETCH(QByteArray, dailyText);
    QFETCH(QString, problem);
    // The stand-in engine writes the budget of a year and this daily file.
    QFile::remove(Folder("cquilvan"));
    QVERIFY(QFile::copy(QUILVAN_FAKE_ENGINE_PATH, Folder("cquilvan")));
    // The copy has to be a program its owner can run. The other permissions stay as they are.
    QFile::setPermissions(Folder("cquilvan"), QFile::permissions(Folder("cquilvan")) | QFileDevice::ExeOwner);
    // A child process inherits the environment, so these variables have to be set before the run
    // is started.
    qputenv("QUILVAN_FAKE_ENGINE", "ok");
    qputenv("QUILVAN_FAKE_OUTPUT", (kData + "/results/water_year.n1c").toLocal8Bit());
    QTemporaryDir dir;
    if (dailyText.isEmpty()) {
        qunsetenv("QUILVAN_FAKE_DAILY");
    } else {
        QFile file(dir.filePath("days.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(dailyText) == dailyText.size());
        // Closing writes out what is buffered, so the text is complete on disk before the engine
        // is started.
        file.close();
        qputenv("QUILVAN_FAKE_DAILY", dir.filePath("days.csv").toLocal8Bit());
    }
    WaterBudgetWindow* budget = RunToResults();
    QVERIFY(budget);
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(budget, "cmdDaily");
    // Done before the checks below, because a failed one returns from the test at once.
    qunsetenv("QUILVAN_FAKE_DAILY");
    QCOMPARE(m_run->flow->Daily(), nullptr);
    QVERIFY(OnlyWindow("frmWater"));
    // The last message is the refusal. The question before the run stands ahead of it.
    const auto& message = m_run->dialogs.messages.back();
    QCOMPARE(message.icon, Dialogs::Icon::Exclamation);
    QCOMPARE(message.text, "The daily values cannot be shown:\n\n" + Folder("daily.csv") + ": " + problem);
    // Restart takes the daily file away with the engine's other files.
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(budget, "cmdExit");
    QVERIFY(!QFile::exists(Folder("daily.csv")));
}

// The class is declared in a source file, so its generated moc code has to be included here, after
// the declaration.
QTEST_MAIN(DailyViewTest)
#include "test_daily_view.moc"
