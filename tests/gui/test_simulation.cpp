#include "app/screen_flow.h"
#include "common/file_io.h"
#include "data/data_file.h"
#include "flow_harness.h"
#include "flow_test.h"
#include "gui_test_support.h"
#include "kit/look.h"
#include "kit/qt_text.h"
#include "kit/session.h"
#include "pages/climate_grid.h"
#include "results/graph_window.h"
#include "results/water_budget_window.h"
#include "scripted_dialogs.h"

#include <QComboBox>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableWidget>
#include <qpa/qwindowsysteminterface.h>

#include <functional>
#include <memory>

#include <csignal>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

const QString kData = QStringLiteral(QUILVAN_TEST_DATA);
using Q = BudgetQuantity;
using Curves = std::vector<BudgetQuantity>;

// A file that cannot be opened gives an empty array, the same as an empty file. EnginePid builds
// on this to give 0 while there is no pid file.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the process with this id has ended (a zombie has).
bool ProcessEnded(qint64 pid)
{
    // Linux keeps a stat file for each process under /proc; when it cannot be opened, the process
    // is taken as gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The line reads "pid (name) state ...", and the name may itself hold blanks and parentheses,
    // so the last ')' is the one to look for. In "1234 (my prog) Z 1" it stands at index 13, and
    // the state letter two further on, at 15. A zombie has ended but waits for its parent to
    // collect it, which is why its entry is still there.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) == "Z";
}

// Polls every 50 ms and gives up once more than ms milliseconds have gone by. The process is
// looked at before the clock, so one that has already ended gives true even with a limit of 0.
bool EndsWithin(qint64 pid, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!ProcessEnded(pid)) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(50);
    }
    return true;
}

// Gives 0 as long as the engine has written no number, since toLongLong yields 0 for an empty
// text. Wait for a value above 0 before passing it on: there is no /proc/0, so ProcessEnded would
// report 0 as ended.
qint64 EnginePid(const QString& folder)
{
    return Bytes(folder + "/pid.txt").trimmed().toLongLong();
}

} // namespace

// The fixture and its tests. A slot whose name ends in _data fills the table for the slot of the
// same name, which Qt Test then runs once for each row. The private helpers carry the steps the
// tests share; they act on the current run, m_run, and on the temporary folders below.
class SimulationTest : public FlowTest {
    Q_OBJECT
protected:
    std::string RunFolder() override;
    void AfterRun() override;

private slots:

    void answerNoCopiesTheDataFile();
    void answerYesThenCancelWritesTheEditedDataSet();
    void answerYesThenSaveUnderTheSameName();
    void answerYesThenSaveUnderAnotherName();
    void enterDataSetsTheHiddenValues();
    void everyBlockIsWrittenFromWhatTheGridHolds();
    void cancelBeforeStartReturnsToTheGrid();
    void engineFailures_data();
    void engineFailures();
    void unwritableProgramFolderKeepsTheGrid();
    void resultsTableGraphAndRestart();
    void brokenEngineOutputIsReported();
    void restartCancelledLeavesEverything();
    void realEngineOnTheDefaultDataSet();
    void closingWhileTheEngineRunsAsks_data();
    void closingWhileTheEngineRunsAsks();
    void clicksDuringTheRunAreDropped();
    void failureShowsTheErrorFirst();
    void theEngineEndsWithTheProgram();
    void budgetRowChoices();
    void lastWindowHiddenByItsButtonEndsTheProgram();
    void runSaysWhatGoesOnAndHowItEnded_data();
    void runSaysWhatGoesOnAndHowItEnded();
    void graphShowsTheResultsOfTheNextRun();
    void editedCellsAndNoAsksWhetherToUseThem_data();
    void editedCellsAndNoAsksWhetherToUseThem();
    void saveWindowProposesTheUsersOwnFolder();

private:
    // Goes from the main window through every page to the climate grid.
    ClimateGrid* OpenGrid(const QString& dataFile);
    FlowWindow* RunSimulation(Dialogs::Answer changed);
    QString Folder(const QString& name) const { return m_folder->filePath(name); }
    QString Home(const QString& name) const { return m_home->filePath(name); }
    // Runs step inside the run that the next Start begins, once the engine
    // waits; the stand-in engine of mode "wait" ends when EndRun is called.
    void DuringRun(FlowWindow* window, std::function<void()> step);
    void EndRun() const;
    // Runs step inside the run once the file at path exists.
    void WhenFileAppears(const QString& path, FlowWindow* window, std::function<void()> step);

    // The program folder of the current run, which is the working folder too; deleted with its
    // content on reset.
    std::unique_ptr<QTemporaryDir> m_folder;
    // What HOME points to during the run, so that proposals of the save window can be told from
    // the real home.
    std::unique_ptr<QTemporaryDir> m_home;
    // The working folder from before the first run, to which AfterRun returns.
    QString m_workingFolder;
    // The value of HOME that RunFolder replaced. It is read anew on every call, so AfterRun has to
    // put it back before the next one, or a temporary folder would be taken for the real home.
    QByteArray m_realHome;
};

// Sets up the folders and the environment of one run and gives the path of the program folder. The
// environment is set in this process because the engine, started as a child, inherits it; a test
// that wants another behaviour changes the variables after this and before it clicks Start.
std::string SimulationTest::RunFolder()
{
    // Taken on the first call, before setCurrent below moves the process into the temporary
    // folder.
    if (m_workingFolder.isEmpty())
        m_workingFolder = QDir::currentPath();
    // A program folder of our own, with a blank in its name, holding the
    // stand-in engine.
    m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/quilvan sim XXXXXX");
    // qFail records the failure but does not leave the function. The QFAIL macro would return
    // without a value, which does not compile here.
    if (!QFile::copy(QUILVAN_FAKE_ENGINE_PATH, Folder("cquilvan")) ||
        !QFile::copy(kData + "/datafile/two_layers.in", Folder("default.in")))
        QTest::qFail("cannot set up the program folder", __FILE__, __LINE__);
    // The engine must be executable to be started, whatever the copy brought along.
    QFile::setPermissions(Folder("cquilvan"), QFile::permissions(Folder("cquilvan")) | QFileDevice::ExeOwner);
    // QFile::copy carries the permissions of its source over. From a read-only source folder
    // default.in would arrive read-only, and the test that saves over it could not write.
    QFile::setPermissions(Folder("default.in"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDir::setCurrent(m_folder->path()); // table.dat lands in the working folder
    // A home of our own: the save window proposes files there.
    m_home = std::make_unique<QTemporaryDir>();
    m_realHome = qgetenv("HOME");
    qputenv("HOME", m_home->path().toLocal8Bit());
    // Set on every call, and the two variables below removed, so that what one test chose does not
    // reach the next.
    qputenv("QUILVAN_FAKE_ENGINE", "ok");
    qputenv("QUILVAN_FAKE_OUTPUT", (kData + "/results/water_year.n1c").toLocal8Bit());
    qunsetenv("QUILVAN_FAKE_WARNINGS");
    qunsetenv("QUILVAN_FAKE_DAILY");
    return m_folder->path().toStdString();
}

// Undoes RunFolder. The process leaves the temporary folder first: with the resets ahead of
// setCurrent it would stand in a deleted folder.
void SimulationTest::AfterRun()
{
    QDir::setCurrent(m_workingFolder);
    qputenv("HOME", m_realHome);
    m_folder.reset();
    m_home.reset();
}

// Call this right before the click on Start. An event loop that turns in between would fire the
// timer and run the step before the engine has been started. The window is the timer's context, so
// the step is dropped if the window is destroyed first.
void SimulationTest::DuringRun(FlowWindow* window, std::function<void()> step)
{
    // A timer of no delay fires in the first round of the event loop that
    // waits for the engine.
    QTimer::singleShot(0, window, std::move(step));
}

// The folder is watched and not the file, since a watcher cannot be put on a file that does not
// exist yet. The check runs on each change of the folder and once more through DuringRun, which
// covers a file that is there before the first notice comes. To be called before Start, like
// DuringRun.
void SimulationTest::WhenFileAppears(const QString& path, FlowWindow* window, std::function<void()> step)
{
    // Told by the file system, never by a clock.
    auto* watcher = new QFileSystemWatcher({QFileInfo(path).absolutePath()}, window);
    // Shared, because the connection and the timer each hold their own copy of the lambda and the
    // step must run once between them.
    auto done = std::make_shared<bool>(false);
    const auto check = [path, watcher, done, step] {
        if (*done || !QFileInfo::exists(path))
            return;
        *done = true;
        // Deleted later, as this code may be running from the watcher's own signal. The flag is
        // already set at this point, so a folder change that arrives while the step is at work
        // does not start it again.
        watcher->deleteLater();
        step();
    };
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, window, check);
    DuringRun(window, check);
}

// Signals by the mere presence of a file named "go" in the program folder. Opening it for writing
// creates it; nothing needs to be written into it.
void SimulationTest::EndRun() const
{
    QFile go(Folder("go"));
    if (!go.open(QIODevice::WriteOnly))
        QTest::qFail("cannot end the run", __FILE__, __LINE__);
}

// An empty path goes through an Enter-Data cycle, any other path is loaded as a data file. Each
// page is looked up after the click that opens it. Gives null when the window reached at the end
// is not the climate grid.
ClimateGrid* SimulationTest::OpenGrid(const QString& dataFile)
{
    if (dataFile.isEmpty()) {
        Click(OnlyWindow("frmInput1"), "cmdEdit");
    } else {
        m_run->dialogs.QueueFileName(dataFile);
        Click(OnlyWindow("frmInput1"), "cmdFile");
    }
    // An Enter-Data cycle types a number into every box in use.
    const auto complete = [&](FlowWindow* page, const QString& value) {
        // Does nothing for a file cycle, whose boxes come filled from the file.
        if (dataFile.isEmpty())
            FillEmptyBoxes(page, value);
    };
    FlowWindow* page1 = OnlyWindow("frmData");
    // Latitude. Boxes that need a value of their own are typed first, because complete fills just
    // those still empty; in an Enter-Data cycle this page ends with 52 here and 1.5 in the others.
    if (dataFile.isEmpty())
        TypeInto(Box(page1, "Text1"), "52");
    else
        TypeInto(Box(page1, "Text1"), "61.5"); // an edit that the copy must not carry
    complete(page1, "1.5");
    Click(page1, "cmdCon");
    complete(OnlyWindow("frmData2"), "2");
    Click(OnlyWindow("frmData2"), "cmdContinue");
    FlowWindow* page3 = OnlyWindow("frmData3");
    // One soil layer, and on the next page three values, so that the boxes beyond these counts are
    // not in use.
    if (dataFile.isEmpty())
        TypeInto(Box(page3, "Text1"), "1");
    complete(page3, "0.3");
    Click(page3, "cmdCont");
    FlowWindow* page4 = OnlyWindow("frmData4");
    if (dataFile.isEmpty())
        TypeInto(Box(page4, "Text1"), "3");
    complete(page4, "0.25");
    Click(page4, "cmdConti");
    return qobject_cast<ClimateGrid*>(OnlyWindow("frmClim"));
}

// Answers the question whether data were changed and gives the simulation window, with the engine
// not started yet. For cycles that begin with a file: an Enter-Data cycle asks no question, so
// there the tests click the grid's button themselves. With Yes a save choice must be queued as
// well, before this call.
FlowWindow* SimulationTest::RunSimulation(Dialogs::Answer changed)
{
    m_run->dialogs.QueueAnswer(changed);
    Click(OnlyWindow("frmClim"), "cmdCont");
    return OnlyWindow("frmRuntime");
}

// With No the engine's input is a byte-for-byte copy of the data file. OpenGrid has changed the
// latitude to 61.5, so the comparison also shows that the edit stayed out. The test then follows
// the states of the simulation window from before Start to the finished run.
void SimulationTest::answerNoCopiesTheDataFile()
{
    const QString file = Folder("default.in");
    OpenGrid(file);
    FlowWindow* window = RunSimulation(Dialogs::Answer::No);
    QVERIFY(window);
    const auto& question = m_run->dialogs.messages.front();
    QCOMPARE(question.title, QString("Quilvan 1.0"));
    QCOMPARE(question.text, QString("Have you changed any data?"));
    QCOMPARE(question.buttons, Dialogs::Buttons::YesNo);
    QCOMPARE(question.icon, Dialogs::Icon::Question);
    QCOMPARE(Bytes(Folder("datain.n1c")), Bytes(kData + "/datafile/two_layers.in"));

    QCOMPARE(window->windowTitle(), QString("Quilvan - [Simulation]"));
    auto* text = window->findChild<QPlainTextEdit*>("Text1");
    QCOMPARE(text->toPlainText(), QString("Please click on the start button to begin the simulation.\n"));
    auto* viewResults = window->findChild<QPushButton*>("cmdCont");
    QVERIFY(!viewResults->isVisible());
    // Comes back when the run is over, so the lines below already see the final state.
    Click(window, "cmdStt");
    QCOMPARE(text->toPlainText(), QString("The simulation is complete."));
    QVERIFY(!window->findChild<QPushButton*>("cmdStt")->isEnabled());
    QVERIFY(!window->findChild<QPushButton*>("cmdCan")->isVisible());
    QVERIFY(viewResults->isVisible() && viewResults->isEnabled());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // The disabled Start is drawn grey, the usable View Results black.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Both limits are grey values, with 0 as black: the darkest pixel of the disabled button must
    // stay above 100, that of the usable one below 64.
    QVERIFY2(DarkestGrey(window->findChild<QPushButton*>("cmdStt")) > 100, "Start looks enabled");
    QVERIFY2(DarkestGrey(viewResults) < 64, "View Results looks disabled");
    // The engine got exactly the switch, the input, the output and the file
    // of the daily values, all in the work folder.
    QCOMPARE(QString::fromLocal8Bit(Bytes(Folder("args.txt"))), "/d\n" + Folder("datain.n1c") + "\n" +
                                                                    Folder("dataout.n1c") + "\n--daily\n" +
                                                                    Folder("daily.csv") + "\n");
}

// Cancelling the save window does not cancel the run. The data file stays untouched while the
// edits, one from page 1 and one from the grid, go into the engine's input.
void SimulationTest::answerYesThenCancelWritesTheEditedDataSet()
{
    const QString file = Folder("default.in");
    const QByteArray before = Bytes(file);
    ClimateGrid* grid = OpenGrid(file);
    // Row 2 is the first day, "Jan:1", with its name in column 0, so column 1 is its first value.
    // The cell has to be chosen before PlaceCellEditor, and the text box Text1 is typed into after
    // that.
    grid->SetCurrentCell(2, 1);
    grid->PlaceCellEditor();
    TypeInto(grid->findChild<QLineEdit*>("Text1"), "4.25");
    m_run->dialogs.QueueSaveChoice({false, QString()});
    RunSimulation(Dialogs::Answer::Yes);
    // The program's own default.in is never proposed: its name in the home folder is.
    QCOMPARE(m_run->dialogs.proposedSaveNames, QStringList{Home("default.in")});
    QCOMPARE(Bytes(file), before);
    const QString input = QString::fromLatin1(Bytes(Folder("datain.n1c")));
    QVERIFY(input.startsWith("180.000       15.000        61.5\r\n"));
    QVERIFY(input.contains("\r\nJan:1         4.25 "));
}

// A data file may hold several climate years. This one gets three: the first is left alone, the
// second is shown and edited, the third is never opened. All of them must arrive in the engine's
// input.
void SimulationTest::everyBlockIsWrittenFromWhatTheGridHolds()
{
    const QString file = Folder("years.in");
    const QByteArray month = "31 28 31 30 31 30 31 31 30 31 30 31  1\r\n";
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(Bytes(kData + "/datafile/two_layers.in") + "\r\nYear 2\r\n" + month +
              "E1 1 2 3 4 5\r\nE2 1 2 3 4 5\r\n" + "Year 3\r\n" + month + "F1 6 7 8 9 10\r\n");
    // Closed before the program reads the file, so that buffered bytes are on the disk.
    out.close();
    ClimateGrid* grid = OpenGrid(file);
    auto* box = grid->findChild<QComboBox*>("cboYear");
    QVERIFY(box);
    box->setFocus();
    // One step down in the list of years, from the first to "Year 2".
    QTest::keyClick(box, Qt::Key_Down);
    // Row 3 is the second day of the year and column 2 its second value: in "E2 1 2 3 4 5" the 2
    // becomes 4.25, as the comparison of the blocks below expects.
    grid->SetCurrentCell(3, 2);
    grid->PlaceCellEditor();
    TypeInto(grid->findChild<QLineEdit*>("Text1"), "4.25");
    m_run->dialogs.QueueSaveChoice({false, QString()});
    RunSimulation(Dialogs::Answer::Yes);

    InputDataSet written;
    // Read back with the program's own reader, so that the check is on values and not on the
    // layout of the lines.
    const auto read = ReadDataFile(FromQt(Folder("datain.n1c")), written);
    QVERIFY2(read.has_value(), read ? "" : read.error().Message().c_str());
    const auto blocks = ClimateBlocks(written, *read);
    QCOMPARE(blocks.size(), std::size_t(3));
    QCOMPARE(blocks[0].days.front()[0], std::string("Jan:1"));
    QCOMPARE(blocks[1].title, std::string("Year 2"));
    QCOMPARE(blocks[1].days,
             (std::vector<ClimateRow>{{"E1", "1", "2", "3", "4", "5"}, {"E2", "1", "4.25", "3", "4", "5"}}));
    // Never shown: written as read.
    QCOMPARE(written.FurtherClimateBlocks[1],
             (ClimateBlockTexts{"Year 3", "31 28 31 30 31 30 31 31 30 31 30 31  1", {"F1 6 7 8 9 10"}}));
}

// The pages are walked by hand because OpenGrid would change the latitude, and the result could no
// longer equal the stored rewrite. The save choice is queued at the start and used up when
// RunSimulation answers Yes.
void SimulationTest::answerYesThenSaveUnderTheSameName()
{
    m_run->session.Cycle.Mode = StartMode::DefaultFile;
    m_run->dialogs.QueueSaveChoice({true, Folder("default.in")});
    Click(OnlyWindow("frmInput1"), "cmdDef");
    Click(OnlyWindow("frmData"), "cmdCon");
    Click(OnlyWindow("frmData2"), "cmdContinue");
    Click(OnlyWindow("frmData3"), "cmdCont");
    Click(OnlyWindow("frmData4"), "cmdConti");
    RunSimulation(Dialogs::Answer::Yes);
    QCOMPARE(m_run->dialogs.proposedSaveNames, QStringList{Home("default.in")});
    // Saved where the user chose, over the program's own file: written as
    // the program writes a data file, the rewrite.
    QCOMPARE(Bytes(Folder("default.in")), Bytes(kData + "/datafile/two_layers.rewritten"));
    QCOMPARE(Bytes(Folder("datain.n1c")), Bytes(kData + "/datafile/two_layers.rewritten"));
}

void SimulationTest::answerYesThenSaveUnderAnotherName()
{
    const QString file = Folder("default.in");
    OpenGrid(file);
    m_run->dialogs.QueueSaveChoice({true, Folder("copy one.in")});
    FlowWindow* window = RunSimulation(Dialogs::Answer::Yes);
    QVERIFY(
        QString::fromLatin1(Bytes(Folder("copy one.in"))).startsWith("180.000       15.000        61.5\r\n"));
    // Saving a copy does not make the copy the data file of the cycle; that remains the file it
    // was loaded from.
    QCOMPARE(m_run->session.Cycle.DataFilePath, file.toStdString());
    // Back to the grid, and again: the same name is proposed (saved in the
    // program's folder, the home folder still), the question asked again,
    // the input written anew.
    Click(window, "cmdCan");
    QVERIFY(OnlyWindow("frmClim"));
    // Removed so that its presence at the end proves the second round wrote it.
    QFile::remove(Folder("datain.n1c"));
    m_run->dialogs.QueueSaveChoice({false, QString()});
    RunSimulation(Dialogs::Answer::Yes);
    QCOMPARE(m_run->dialogs.proposedSaveNames, QStringList({Home("default.in"), Home("default.in")}));
    // The question of each round; the save window is recorded apart, in proposedSaveNames.
    QCOMPARE(m_run->dialogs.messages.size(), 2);
    QVERIFY(QFile::exists(Folder("datain.n1c")));
}

// Some values of the input file have no box on the pages. The numbers typed in this cycle are 52,
// 1.5, 2, 1, 0.3, 3 and 0.25, so values such as 100.00000 or 289.0000 must have been set by the
// program. The line numbers checked hold for a single soil layer, which is what OpenGrid types.
void SimulationTest::enterDataSetsTheHiddenValues()
{
    OpenGrid(QString());
    Click(OnlyWindow("frmClim"), "cmdCont");
    QVERIFY(OnlyWindow("frmRuntime"));
    QVERIFY(m_run->dialogs.messages.isEmpty()); // no question in an Enter-Data cycle
    const QStringList lines = QString::fromLatin1(Bytes(Folder("datain.n1c"))).split("\r\n");
    // Site, count, one layer block, misc count and title, then the values.
    // Aspect and slope as typed, the latitude third.
    QCOMPARE(lines.at(0), QString("1.5           1.5           52"));
    QVERIFY2(lines.at(13).endsWith("             100.00000"), qPrintable(lines.at(13)));
    QVERIFY2(lines.at(17).startsWith("0.200000      135.0000      289.0000"), qPrintable(lines.at(17)));
    QCOMPARE(lines.at(22), QString("DATA AND SIMULATION OF WATERSHED. DATA FILE 1"));
}

// Going back keeps the engine's input file and brings the grid up again with its rows.
void SimulationTest::cancelBeforeStartReturnsToTheGrid()
{
    OpenGrid(Folder("default.in"));
    FlowWindow* window = RunSimulation(Dialogs::Answer::No);
    Click(window, "cmdCan");
    auto* grid = qobject_cast<ClimateGrid*>(OnlyWindow("frmClim"));
    QVERIFY(grid);
    QCOMPARE(grid->CellText(2, 0), QString("Jan:1"));
    QVERIFY(QFile::exists(Folder("datain.n1c")));
}

void SimulationTest::engineFailures_data()
{
    // The value for QUILVAN_FAKE_ENGINE, except "remove", for which the test deletes the engine
    // file.
    QTest::addColumn<QByteArray>("behaviour");
    // A part of the text that the failure message must contain.
    QTest::addColumn<QString>("problem");
    QTest::newRow("missing engine") << QByteArray("remove") << "was not found";
    QTest::newRow("non-zero exit") << QByteArray("fail") << "exit status 3";
    QTest::newRow("no output") << QByteArray("silent") << "without writing";
    QTest::newRow("crash") << QByteArray("crash") << "stopped abnormally";
}

// Each kind of failure must be reported in a dialog and in the window, leave the window ready for
// another start, and leave no output file behind, not even the old one copied in here before the
// run.
void SimulationTest::engineFailures()
{
    QFETCH(QByteArray, behaviour);
    QFETCH(QString, problem);
    if (behaviour == "remove")
        QFile::remove(Folder("cquilvan"));
    qputenv("QUILVAN_FAKE_ENGINE", behaviour);
    // A stale output from an earlier run must not pass for a result.
    QVERIFY(QFile::copy(kData + "/results/water_year.n1c", Folder("dataout.n1c")));
    OpenGrid(Folder("default.in"));
    FlowWindow* window = RunSimulation(Dialogs::Answer::No);
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(window, "cmdStt");
    // The question about changed data and the report of the failure.
    QCOMPARE(m_run->dialogs.messages.size(), 2);
    QVERIFY2(m_run->dialogs.messages.back().text.contains(problem),
             qPrintable(m_run->dialogs.messages.back().text));
    // What the engine itself said about the bad value is passed on to the user.
    if (behaviour == "fail")
        QVERIFY(m_run->dialogs.messages.back().text.contains("Porosity of layer 1 is 1.4"));
    // The window says what happened, as the message did.
    QCOMPARE(window->findChild<QPlainTextEdit*>("Text1")->toPlainText(),
             "The simulation did not complete.\n\n" + m_run->dialogs.messages.back().text);
    // Back in the first state: Start and Cancel usable, no results offered.
    QVERIFY(window->findChild<QPushButton*>("cmdStt")->isEnabled());
    QVERIFY(window->findChild<QPushButton*>("cmdCan")->isEnabled());
    QVERIFY(!window->findChild<QPushButton*>("cmdCont")->isVisible());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(!QFile::exists(Folder("dataout.n1c")));
}

void SimulationTest::unwritableProgramFolderKeepsTheGrid()
{
    OpenGrid(Folder("default.in"));
    // A program folder and a data folder inside a regular file: nothing can
    // be written there.
    m_run->session.ProgramFolderPath = Folder("default.in").toStdString();
    // The user's data folder is made unusable too, since a program folder that cannot be written
    // need not be the last place tried. A path below a regular file fails for every user, root
    // included, which removed write permission would not ensure.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", Folder("default.in/data").toLocal8Bit());
    // A failing QVERIFY returns from the test at once; the guard puts the variable back on that
    // way out as well.
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
    // No to the question, then Ok to the error message. RunSimulation does not fit here, as the
    // flow stays at the grid.
    m_run->dialogs.QueueAnswer(Dialogs::Answer::No);
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(OnlyWindow("frmClim"), "cmdCont");
    QVERIFY(OnlyWindow("frmClim"));
    QVERIFY2(m_run->dialogs.messages.back().text.contains("datain.n1c"),
             qPrintable(m_run->dialogs.messages.back().text));
}

// Follows one finished run from the table over the graph back to the start. In CellText row 0
// holds the titles and column 0 the names, column 1 the annual values and columns 2 to 13 the
// months; titles and values are filled with blanks to 15 characters.
void SimulationTest::resultsTableGraphAndRestart()
{
    OpenGrid(Folder("default.in"));
    FlowWindow* window = RunSimulation(Dialogs::Answer::No);
    Click(window, "cmdStt");
    Click(window, "cmdCont");
    auto* budget = qobject_cast<WaterBudgetWindow*>(OnlyWindow("frmWater"));
    QVERIFY(budget);
    QCOMPARE(budget->windowTitle(), QString("Quilvan - [Water Budget]"));
    QCOMPARE(budget->CellText(0, 1), QString("ANNUAL         "));
    QCOMPARE(budget->CellText(0, 2), QString("OCT. 2001      "));
    QCOMPARE(budget->CellText(1, 0), QString("PRECIPITATION"));
    QCOMPARE(budget->CellText(17, 0), QString("BALANCE"));
    QCOMPARE(budget->CellText(1, 2), QString("1.0101         "));
    QCOMPARE(budget->CellText(11, 13), QString("11.1211        "));
    QCOMPARE(budget->CellText(1, 1), QString("11.5000        "));

    // Choosing the ET PLANT row shows the graph window and plots it.
    QTableWidget* months = budget->MonthTable();
    // The month table has no title row of its own, so its row 10 is row 11 of CellText; likewise
    // row 16 below is BALANCE, row 17 there. The click goes to the viewport, because item
    // rectangles are given in its coordinates.
    QTest::mouseClick(months->viewport(), Qt::LeftButton, {},
                      months->visualItemRect(months->item(10, 3)).center());
    GraphWindow* graph = m_run->flow->Graph();
    QVERIFY(graph && graph->isVisible());
    QCOMPARE(graph->Curves(), Curves{Q::EtPlant});
    // BALANCE plots nothing.
    QTest::mouseClick(months->viewport(), Qt::LeftButton, {},
                      months->visualItemRect(months->item(16, 3)).center());
    QCOMPARE(graph->Curves(), Curves{Q::EtPlant});
    Click(graph, "cmdPrecip");
    Click(graph, "cmdPrecip");
    // Curves are added in the order of the clicks, and a quantity chosen twice is listed twice.
    QCOMPARE(graph->Curves(), (Curves{Q::EtPlant, Q::Precipitation, Q::Precipitation}));
    Click(graph, "Command12"); // Clear
    QVERIFY(graph->isVisible());
    QVERIFY(graph->Curves().empty());
    Click(graph, "Command6");
    QCOMPARE(graph->Curves(), Curves{Q::SoilStorage});

    // Ok confirms the restart: the table is saved into the working folder, and the engine's input
    // and output are deleted.
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(budget, "cmdExit");
    const auto& question = m_run->dialogs.messages.back();
    QCOMPARE(question.title, QString("Quilvan"));
    QCOMPARE(question.buttons, Dialogs::Buttons::OkCancel);
    QCOMPARE(
        question.text,
        QString("This table will be saved as 'table.dat'. You can save it under a different name. Otherwise, "
                "the file will be destroyed at next run!!\n\nClick OK to return to the start of the program. "
                "Click CANCEL to stay here."));
    QCOMPARE(Bytes(Folder("table.dat")), Bytes(kData + "/results/water_year.table"));
    QVERIFY(!QFile::exists(Folder("datain.n1c")));
    QVERIFY(!QFile::exists(Folder("dataout.n1c")));
    // Back at the start; the graph window stays with its curve.
    QVERIFY(graph->isVisible());
    QCOMPARE(graph->Curves(), Curves{Q::SoilStorage});
    // The flow is asked for its window because the graph is still visible beside it. Once the
    // graph is closed, OnlyWindow serves again.
    QCOMPARE(m_run->flow->CurrentWindow()->objectName(), QString("frmInput1"));
    // Closing the graph window leaves the main window, and the program runs on.
    graph->close();
    QVERIFY(OnlyWindow("frmInput1"));
    QCOMPARE(m_run->ends, 0);
}

// The engine ends normally here but its output holds two items. The run therefore counts as
// complete, and the error appears when the results are opened. The simulation window stays, and
// Cancel still leads back to the grid.
void SimulationTest::brokenEngineOutputIsReported()
{
    QTemporaryDir dir;
    const QString shortOutput = dir.filePath("short.n1c");
    QFile file(shortOutput);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("A: 1\r\nB: 2\r\n");
    file.close();
    qputenv("QUILVAN_FAKE_OUTPUT", shortOutput.toLocal8Bit());
    OpenGrid(Folder("default.in"));
    FlowWindow* window = RunSimulation(Dialogs::Answer::No);
    Click(window, "cmdStt");
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(window, "cmdCont");
    QVERIFY2(m_run->dialogs.messages.back().text.contains("holds 2 items"),
             qPrintable(m_run->dialogs.messages.back().text));
    QCOMPARE(OnlyWindow("frmRuntime"), window);
    Click(window, "cmdCan");
    QVERIFY(OnlyWindow("frmClim"));
}

// The counterpart of the restart: after Cancel no table is written and both engine files are kept.
void SimulationTest::restartCancelledLeavesEverything()
{
    OpenGrid(Folder("default.in"));
    FlowWindow* window = RunSimulation(Dialogs::Answer::No);
    Click(window, "cmdStt");
    Click(window, "cmdCont");
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Cancel);
    Click(OnlyWindow("frmWater"), "cmdExit");
    QVERIFY(OnlyWindow("frmWater"));
    QVERIFY(!QFile::exists(Folder("table.dat")));
    QVERIFY(QFile::exists(Folder("datain.n1c")));
    QVERIFY(QFile::exists(Folder("dataout.n1c")));
}

void SimulationTest::realEngineOnTheDefaultDataSet()
{
    // The shipped default data set and the real engine, as a newcomer's
    // first run goes.
    for (const char* name : {"cquilvan", "default.in"}) {
        // QFile::copy does not overwrite, so the copies that RunFolder made have to go first.
        QFile::remove(Folder(name));
        QVERIFY(QFile::copy(QStringLiteral(QUILVAN_BIN_DIR "/") + name, Folder(name)));
    }
    Click(OnlyWindow("frmInput1"), "cmdDef");
    QCOMPARE(Box(OnlyWindow("frmData"), "Text1")->text(), QString("52.100"));
    Click(OnlyWindow("frmData"), "cmdCon");
    Click(OnlyWindow("frmData2"), "cmdContinue");
    Click(OnlyWindow("frmData3"), "cmdCont");
    Click(OnlyWindow("frmData4"), "cmdConti");
    FlowWindow* window = RunSimulation(Dialogs::Answer::No);
    Click(window, "cmdStt");
    QCOMPARE(window->findChild<QPlainTextEdit*>("Text1")->toPlainText(),
             QString("The simulation is complete."));
    Click(window, "cmdCont");
    auto* budget = qobject_cast<WaterBudgetWindow*>(OnlyWindow("frmWater"));
    QVERIFY(budget);
    // Cuts off the blanks that fill the cell; "JAN. 2001" has nine characters.
    QCOMPARE(budget->CellText(0, 2).left(9), QString("JAN. 2001"));
    QCOMPARE(budget->CellText(0, 13).left(9), QString("DEC. 2001"));
    // The year's rain is the default weather's; the balance closes.
    QCOMPARE(budget->CellText(1, 1).trimmed(), QString("85.3200"));
    QCOMPARE(budget->CellText(17, 1).trimmed().toDouble(), 0.0);
    // Total evapotranspiration of the year. A range is checked, below the rain of 85.32, where an
    // exact figure would tie the test to the last digits of the engine.
    const double totalEt = budget->CellText(12, 1).toDouble();
    QVERIFY2(totalEt > 40 && totalEt < 75, qPrintable(budget->CellText(12, 1)));
}

void SimulationTest::closingWhileTheEngineRunsAsks_data()
{
    // Whether the user presses Escape in the window or closes its frame.
    QTest::addColumn<bool>("escape");
    // Whether a second request follows and is answered Yes; otherwise the single No lets the run
    // finish.
    QTest::addColumn<bool>("stop");
    // "hang" ignores the request to end and is killed after the grace.
    QTest::addColumn<QByteArray>("engine");
    QTest::newRow("frame, No") << false << false << QByteArray("wait");
    QTest::newRow("Escape, No") << true << false << QByteArray("wait");
    QTest::newRow("frame, No then Yes") << false << true << QByteArray("wait");
    QTest::newRow("Escape, No then Yes, a hung engine") << true << true << QByteArray("hang");
}

// A request to close during the run must ask first. No keeps the run going, Yes stops the engine
// and is treated as a run that did not complete. The step captures locals by reference, which
// holds because the click on Start returns after the run.
void SimulationTest::closingWhileTheEngineRunsAsks()
{
    QFETCH(bool, escape);
    QFETCH(bool, stop);
    QFETCH(QByteArray, engine);
    qputenv("QUILVAN_FAKE_ENGINE", engine);
    m_run->session.EngineStopGraceMs = 0; // killed as soon as it has not ended at once
    QVERIFY(QFile::copy(kData + "/results/water_year.n1c", Folder("dataout.n1c")));
    OpenGrid(Folder("default.in"));
    FlowWindow* window = RunSimulation(Dialogs::Answer::No);
    // Becomes null if the window is destroyed, which shows that a refused close did not delete it.
    QPointer<FlowWindow> alive(window);
    auto request = [&] {
        if (escape)
            QTest::keyClick(window->findChild<QPlainTextEdit*>("Text1"), Qt::Key_Escape);
        else
            window->close();
    };
    m_run->dialogs.QueueAnswer(Dialogs::Answer::No);
    if (stop) {
        m_run->dialogs.QueueAnswer(Dialogs::Answer::Yes);
        m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    }
    // Once the engine has started (and, hung, ignores the request to end).
    WhenFileAppears(Folder("pid.txt"), window, [&] {
        request();
        if (stop)
            request();
        else
            EndRun();
    });
    Click(window, "cmdStt");
    QVERIFY(alive);
    QCOMPARE(m_run->ends, 0);
    const auto& messages = m_run->dialogs.messages;
    // With stop: the question about changed data, the request answered No, the one answered Yes,
    // and the report that the run was stopped. Without it: the question and one request.
    QCOMPARE(messages.size(), stop ? 4 : 2);
    // Starts at 1 to pass over the question about changed data and, with stop, ends before the
    // report: messages 1 and 2 there, message 1 otherwise.
    for (int i = 1; i < (stop ? 3 : 2); ++i) {
        QCOMPARE(messages[i].title, QString("Quilvan"));
        QCOMPARE(messages[i].text, QString("The simulation is still running. Stop it?"));
        QCOMPARE(messages[i].buttons, Dialogs::Buttons::YesNo);
        QCOMPARE(messages[i].icon, Dialogs::Icon::Question);
    }
    auto* text = window->findChild<QPlainTextEdit*>("Text1");
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    if (!stop) {
        QCOMPARE(text->toPlainText(), QString("The simulation is complete."));
        QVERIFY(window->close()); // afterwards the window closes as any other
        return;
    }
    QVERIFY2(messages.back().text.contains("was stopped"), qPrintable(messages.back().text));
    QCOMPARE(text->toPlainText(), "The simulation did not complete.\n\n" + messages.back().text);
    QVERIFY(window->findChild<QPushButton*>("cmdStt")->isEnabled());
    QVERIFY(window->findChild<QPushButton*>("cmdCan")->isEnabled());
    QVERIFY(!window->findChild<QPushButton*>("cmdCont")->isVisible());
    QVERIFY(ProcessEnded(EnginePid(m_folder->path())));
    QVERIFY(!QFile::exists(Folder("dataout.n1c"))); // no old output is used
}

// Clicks on Cancel while the engine runs and expects nothing to come of it. Had the click got
// through, during the run or after it, the flow would have left the simulation window.
void SimulationTest::clicksDuringTheRunAreDropped()
{
    qputenv("QUILVAN_FAKE_ENGINE", "wait");
    OpenGrid(Folder("default.in"));
    FlowWindow* window = RunSimulation(Dialogs::Answer::No);
    // The click is aimed at the native window, which has to be on the screen first.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* cancel = window->findChild<QPushButton*>("cmdCan");
    const QPoint place = cancel->mapTo(window, cancel->rect().center());
    // Queued as the window system queues a user's click, and delivered,
    // while the engine runs; then the run ends.
    DuringRun(window, [&] {
        QWindow* handle = window->windowHandle();
        const QPointF global = window->mapToGlobal(QPointF(place));
        using W = QWindowSystemInterface;
        // Puts press and release into the window system's queue; the flush below delivers them
        // while the run is still waiting. Sent in this way they take the path of real input.
        W::handleMouseEvent<W::AsynchronousDelivery>(handle, QPointF(place), global, Qt::LeftButton,
                                                     Qt::LeftButton, QEvent::MouseButtonPress);
        W::handleMouseEvent<W::AsynchronousDelivery>(handle, QPointF(place), global, Qt::NoButton,
                                                     Qt::LeftButton, QEvent::MouseButtonRelease);
        W::flushWindowSystemEvents();
        EndRun();
    });
    Click(window, "cmdStt");
    // Whatever input is still held back lands now.
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletions alone, so they are sent explicitly; a window that
    // had been closed would be gone before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(OnlyWindow("frmRuntime"), window);
    QCOMPARE(window->findChild<QPlainTextEdit*>("Text1")->toPlainText(),
             QString("The simulation is complete."));
    QVERIFY(window->findChild<QPushButton*>("cmdCont")->isVisible());
}

// The second part of the message, after the first blank line, carries lines of the engine: the
// error on top and then the warnings of days 1 to 9, ten lines in all, each of at most 200
// characters.
void SimulationTest::failureShowsTheErrorFirst()
{
    qputenv("QUILVAN_FAKE_ENGINE", "warnings");
    OpenGrid(Folder("default.in"));
    FlowWindow* window = RunSimulation(Dialogs::Answer::No);
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(window, "cmdStt");
    const QStringList lines = m_run->dialogs.messages.back().text.split("\n\n").value(1).split('\n');
    QCOMPARE(lines.size(), 10);
    QCOMPARE(lines.front(),
             QString("cquilvan: error E301: layer 1 Porosity \"1.4\": must be in [0.05, 0.95]"));
    QVERIFY2(lines[1].startsWith("cquilvan: warning W405: day 1: www"), qPrintable(lines[1]));
    QVERIFY2(lines.back().startsWith("cquilvan: warning W405: day 9: www"), qPrintable(lines.back()));
    for (const QString& line : lines)
        QVERIFY(line.size() <= 200);
}

void SimulationTest::theEngineEndsWithTheProgram()
{
    // A program that runs the engine is killed without a chance to end it.
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Goes to the host program alone and, through it, to the engine; the environment of the test
    // keeps its "ok".
    environment.insert("QUILVAN_FAKE_ENGINE", "hang");
    host.setProcessEnvironment(environment);
    host.start(QUILVAN_ENGINE_HOST_PATH, {Folder("cquilvan"), Folder("default.in"), Folder("dataout.n1c")});
    QVERIFY(host.waitForStarted());
    // Waits until the engine has written its number, which shows that it is up.
    QTRY_VERIFY(EnginePid(m_folder->path()) > 0);
    const qint64 engine = EnginePid(m_folder->path());
    // Without this an engine that had ended by itself would pass the test.
    QVERIFY(!ProcessEnded(engine));
    ::kill(static_cast<pid_t>(host.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the host had no chance to stop the engine. The engine is no
    // child of this process either, which is why its end is looked up by its number.
    QVERIFY(host.waitForFinished());
    QVERIFY2(EndsWithin(engine, 5000), "the engine outlived the program");
}

// Opens the budget window of the stand-in engine's output.
static WaterBudgetWindow* ShowBudget(FlowWindow* simulation)
{
    // For runs that succeed: no answer is queued for a failure message. The second click, on View
    // Results, finds its button usable because the first returns when the run is over.
    Click(simulation, "cmdStt");
    Click(simulation, "cmdCont");
    return qobject_cast<WaterBudgetWindow*>(OnlyWindow("frmWater"));
}

void SimulationTest::budgetRowChoices()
{
    OpenGrid(Folder("default.in"));
    WaterBudgetWindow* budget = ShowBudget(RunSimulation(Dialogs::Answer::No));
    QVERIFY(budget);
    QTableWidget* months = budget->MonthTable();
    // The title row chooses nothing.
    QTest::mouseClick(months->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(months->columnViewportPosition(2) + 5, 5));
    // The graph window does not exist until something is plotted.
    QVERIFY(!m_run->flow->Graph());
    // A row title plots its quantity; the same cell twice plots twice.
    QTableWidget* fixed = budget->FixedTable();
    // Row 0 is precipitation; the 5 pixels put the click inside the title and off its edge.
    QTest::mouseClick(fixed->verticalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(5, fixed->rowViewportPosition(0) + 5));
    QCOMPARE(m_run->flow->Graph()->Curves(), Curves{Q::Precipitation});
    // Row 11 is total evapotranspiration, row 12 of CellText.
    const QPoint cell = months->visualItemRect(months->item(11, 0)).center();
    QTest::mouseClick(months->viewport(), Qt::LeftButton, {}, cell);
    Click(m_run->flow->Graph(), "Command12"); // Clear
    // The selection has not changed since the first click on this cell, so plotting has to follow
    // the click and not a change of selection. Clear removed the two earlier curves, which leaves
    // one.
    QTest::mouseClick(months->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(m_run->flow->Graph()->Curves(), Curves{Q::TotalEt});
    QCOMPARE(fixed->selectedItems().size(), 0); // one selection between the halves
}

// The program ends with its last visible window, whichever that is: closing the budget leaves the
// graph, and hiding the graph with its own button ends the run.
void SimulationTest::lastWindowHiddenByItsButtonEndsTheProgram()
{
    OpenGrid(Folder("default.in"));
    WaterBudgetWindow* budget = ShowBudget(RunSimulation(Dialogs::Answer::No));
    Click(budget, "cmdGraph");
    budget->close(); // the graph stays, and so does the program
    QCOMPARE(m_run->ends, 0);
    Click(m_run->flow->Graph(), "cmdExit");
    QCOMPARE(m_run->ends, 1);
}

// While the engine runs the window says so, with the seconds gone by; after
// it, how the run ended, with the engine's warnings when it gave any. They
// stay beside the results: the budget window tells of them too.
void SimulationTest::runSaysWhatGoesOnAndHowItEnded_data()
{
    QTest::addColumn<int>("warnings");
    QTest::addColumn<QString>("summary");
    QTest::newRow("none") << 0 << "The simulation is complete.";
    QTest::newRow("one") << 1 << "The simulation is complete, with 1 warning.";
    QTest::newRow("two") << 2 << "The simulation is complete, with 2 warnings.";
    QTest::newRow("more than the engine prints") << 57 << "The simulation is complete, with 57 warnings.";
}

void SimulationTest::runSaysWhatGoesOnAndHowItEnded()
{
    QFETCH(int, warnings);
    QFETCH(QString, summary);
    qputenv("QUILVAN_FAKE_ENGINE", "wait");
    qputenv("QUILVAN_FAKE_WARNINGS", QByteArray::number(warnings));
    OpenGrid(Folder("default.in"));
    FlowWindow* window = RunSimulation(Dialogs::Answer::No);
    auto* text = window->findChild<QPlainTextEdit*>("Text1");
    QString during;
    // Reads the text while the engine waits and then lets it finish. The text box outlives the
    // run, so the capture by reference holds.
    DuringRun(window, [&] {
        during = text->toPlainText();
        EndRun();
    });
    Click(window, "cmdStt");
    QVERIFY2(QRegularExpression(QStringLiteral("^Running\u2026 \\d+ s$")).match(during).hasMatch(),
             qPrintable(during));
    const QStringList lines = text->toPlainText().split('\n');
    QCOMPARE(lines.front(), summary);
    // The engine prints at most 50 warnings and one line for the rest. With 57 that makes 50 + 1 =
    // 51 lines, and the last one speaks of 57 - 50 = 7 further warnings.
    const int printed = std::min(warnings, 50) + (warnings > 50 ? 1 : 0);
    if (warnings == 0) {
        QCOMPARE(lines.size(), 1);
    } else {
        // The warnings to read, below.
        QCOMPARE(lines.size(), 2 + printed);
        QCOMPARE(lines[1], QString());
        QCOMPARE(lines[2], QString("cquilvan: warning W210: layer 1, day 1: the soil step reached its cap"));
        if (warnings > 50)
            QCOMPARE(lines.back(), QString("cquilvan: warning W900: 7 further warnings not shown"));
    }

    Click(window, "cmdCont");
    FlowWindow* budget = OnlyWindow("frmWater");
    QVERIFY(budget);
    auto* label = budget->findChild<QLabel*>("lblWarnings");
    auto* show = budget->findChild<QPushButton*>("cmdWarnings");
    if (warnings == 0) {
        // Without warnings the label and the button are not created at all, so there is nothing to
        // check further.
        QVERIFY(!label && !show);
        return;
    }
    QVERIFY(label && show && label->isVisible() && show->isVisible());
    QCOMPARE(label->text(), warnings == 1 ? QString("The run gave 1 warning.")
                                          : QString("The run gave %1 warnings.").arg(warnings));
    QVERIFY(budget->rect().contains(label->geometry()) && budget->rect().contains(show->geometry()));
    QCOMPARE(show->shortcut(), QKeySequence("Alt+W"));
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(budget, "cmdWarnings");
    const auto& message = m_run->dialogs.messages.back();
    QCOMPARE(message.title, QString("Quilvan"));
    QCOMPARE(message.icon, Dialogs::Icon::Information);
    const QString said =
        warnings == 1 ? QString("The engine gave 1 warning on the run of these results.")
                      : QString("The engine gave %1 warnings on the run of these results.").arg(warnings);
    // The count is that of the warnings given, 57, while the number of printed lines, 51, decides
    // whether the sentence about the first ten is added.
    QCOMPARE(message.text.section("\n\n", 0, 0),
             said + (printed > 10 ? " The first 10 lines follow; Show Details lists them all." : ""));
    // Skips the summary and the blank line and takes at most ten lines; a shorter list is compared
    // whole.
    QCOMPARE(message.text.section("\n\n", 1).split('\n'), lines.mid(2, 10));
    // All of them in the details, when there are more than the box shows.
    QCOMPARE(message.details.isEmpty(), printed <= 10);
    if (!message.details.isEmpty())
        QCOMPARE(message.details.split('\n'), lines.mid(2));
}

void SimulationTest::graphShowsTheResultsOfTheNextRun()
{
    // The graph stays beside the flow's windows: the flow's own is the one to use.
    const auto current = [this](const char* name) {
        // Used from the moment the graph is open, when OnlyWindow would find two windows.
        FlowWindow* window = m_run->flow->CurrentWindow();
        if (!window || window->objectName() != QLatin1String(name))
            QTest::qFail(qPrintable(QString("expected %1").arg(name)), __FILE__, __LINE__);
        return window;
    };
    OpenGrid(Folder("default.in"));
    FlowWindow* window = RunSimulation(Dialogs::Answer::No);
    Click(window, "cmdStt");
    Click(window, "cmdCont");
    Click(current("frmWater"), "cmdGraph");
    GraphWindow* graph = m_run->flow->Graph();
    QVERIFY(graph && QTest::qWaitForWindowExposed(graph));
    Click(graph, "cmdPrecip");
    // What the window shows on the screen, not a fresh drawing of it.
    const auto onScreen = [graph] {
        QCoreApplication::processEvents();
        // Reads the pixels from the screen. A grab of the widget would paint it anew and so hide a
        // missing repaint. Both pictures are brought to one format, so that the comparison at the
        // end is one of content.
        return graph->screen()->grabWindow(graph->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage first = onScreen();

    // Back to the start, the graph left showing, and a run of other results.
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(current("frmWater"), "cmdExit");
    // Takes effect at the next start of the engine, which then hands over other results.
    qputenv("QUILVAN_FAKE_OUTPUT", (kData + "/results/worked_example.n1c").toLocal8Bit());
    m_run->dialogs.QueueFileName(Folder("default.in"));
    Click(current("frmInput1"), "cmdFile");
    // The way to the grid once more, by hand, because OpenGrid and RunSimulation count on a single
    // visible window.
    for (const auto& [page, next] : {std::pair{"frmData", "cmdCon"}, std::pair{"frmData2", "cmdContinue"},
                                     std::pair{"frmData3", "cmdCont"}, std::pair{"frmData4", "cmdConti"}})
        Click(current(page), next);
    m_run->dialogs.QueueAnswer(Dialogs::Answer::No);
    Click(current("frmClim"), "cmdCont");
    window = current("frmRuntime");
    Click(window, "cmdStt");
    Click(window, "cmdCont");
    QVERIFY(current("frmWater"));
    // The choice of curves survives the restart; what must change is the data drawn for them.
    QCOMPARE(graph->Curves(), Curves{Q::Precipitation});
    const QImage second = onScreen();
    QVERIFY2(second != first, "the graph still shows the first run");
    QCOMPARE(second, graph->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

// Cells edited and "No" to "Have you changed any data?": the copy of the
// file would not carry them, so the user is asked whether to use them.
void SimulationTest::editedCellsAndNoAsksWhetherToUseThem_data()
{
    QTest::addColumn<int>("edits");
    QTest::addColumn<bool>("use");
    QTest::newRow("one cell, used") << 1 << true;
    QTest::newRow("two cells, not used") << 2 << false;
}

// With Yes to the second question the run goes on as if the first had been answered Yes, with No
// it uses the plain copy. OpenGrid also changed the latitude on page 1, yet the message counts the
// cells of the grid alone.
void SimulationTest::editedCellsAndNoAsksWhetherToUseThem()
{
    QFETCH(int, edits);
    QFETCH(bool, use);
    const QString file = Folder("default.in");
    ClimateGrid* grid = OpenGrid(file);
    for (int e = 0; e < edits; ++e) {
        // Rows 2 and 3, the first two days, so that two edits are two different cells.
        grid->SetCurrentCell(2 + e, 1);
        grid->PlaceCellEditor();
        TypeInto(grid->findChild<QLineEdit*>("Text1"), "4.25");
    }
    // The answers are used in this order: first to whether data were changed, then to whether the
    // edited cells shall be used.
    m_run->dialogs.QueueAnswer(Dialogs::Answer::No);
    m_run->dialogs.QueueAnswer(use ? Dialogs::Answer::Yes : Dialogs::Answer::No);
    if (use)
        m_run->dialogs.QueueSaveChoice({false, QString()});
    Click(grid, "cmdCont");
    QVERIFY(OnlyWindow("frmRuntime"));
    const auto& messages = m_run->dialogs.messages;
    // The save window is not among the messages, so the count is the same in both rows.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].text, QString("Have you changed any data?"));
    QCOMPARE(messages[1].title, QString("Quilvan 1.0"));
    QCOMPARE(messages[1].buttons, Dialogs::Buttons::YesNo);
    QCOMPARE(messages[1].icon, Dialogs::Icon::Question);
    QCOMPARE(messages[1].text,
             QString("You changed %1 of the climate grid. The data file as it is saved holds none of these "
                     "changes: with No, the simulation runs without them.\n\nUse your changes in this "
                     "simulation?")
                 .arg(edits == 1 ? "1 cell" : "2 cells"));
    const QByteArray input = Bytes(Folder("datain.n1c"));
    if (use) {
        // As a Yes: the save window is offered, the grid's rows are written.
        QCOMPARE(m_run->dialogs.proposedSaveNames.size(), 1);
        QVERIFY(QString::fromLatin1(input).contains("\r\nJan:1         4.25 "));
    } else {
        QVERIFY(m_run->dialogs.proposedSaveNames.isEmpty());
        QCOMPARE(input, Bytes(kData + "/datafile/two_layers.in"));
    }
}

// Checks two rules for the proposed name. A file outside the program folder is proposed with its
// own path; for the program's default.in its name is joined to the folder of the last save, here
// "saved" in the home folder, even after a restart.
void SimulationTest::saveWindowProposesTheUsersOwnFolder()
{
    // A file of the user's own is proposed as it is.
    const QString mine = Home("mine.in");
    QVERIFY(QFile::copy(kData + "/datafile/two_layers.in", mine));
    // The save choice below points into this folder, so it has to exist.
    QVERIFY(QDir(m_home->path()).mkdir("saved"));
    OpenGrid(mine);
    m_run->dialogs.QueueSaveChoice({true, Home("saved/other.in")});
    FlowWindow* window = RunSimulation(Dialogs::Answer::Yes);
    QCOMPARE(m_run->dialogs.proposedSaveNames, QStringList{mine});
    QVERIFY(QFile::exists(Home("saved/other.in")));
    Click(window, "cmdStt");
    Click(window, "cmdCont");
    // Confirms the restart, which leads back to the main window for the second cycle.
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(OnlyWindow("frmWater"), "cmdExit");

    // The program's default.in: its name in the folder the user saved in last.
    Click(OnlyWindow("frmInput1"), "cmdDef");
    Click(OnlyWindow("frmData"), "cmdCon");
    Click(OnlyWindow("frmData2"), "cmdContinue");
    Click(OnlyWindow("frmData3"), "cmdCont");
    Click(OnlyWindow("frmData4"), "cmdConti");
    // Cancelled, as the proposed name is all that this second round has to show.
    m_run->dialogs.QueueSaveChoice({false, QString()});
    RunSimulation(Dialogs::Answer::Yes);
    QCOMPARE(m_run->dialogs.proposedSaveNames, QStringList({mine, Home("saved/default.in")}));
}

// Supplies main with the application object that the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(SimulationTest)
#include "test_simulation.moc"
