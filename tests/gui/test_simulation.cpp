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
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableWidget>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

#include <csignal>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

const QString kData = QStringLiteral(QUILVAN_TEST_DATA);
using Q = BudgetQuantity;
using Curves = std::vector<BudgetQuantity>;

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the process with this id has ended (a zombie has).
bool ProcessEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) == "Z";
}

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

qint64 EnginePid(const QString& folder)
{
    return Bytes(folder + "/pid.txt").trimmed().toLongLong();
}

} // namespace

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

private:
    // Goes from the main window through every page to the climate grid.
    ClimateGrid* OpenGrid(const QString& dataFile);
    FlowWindow* RunSimulation(Dialogs::Answer changed);
    QString Folder(const QString& name) const { return m_folder->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_workingFolder;
};

std::string SimulationTest::RunFolder()
{
    if (m_workingFolder.isEmpty())
        m_workingFolder = QDir::currentPath();
    // A program folder of our own, with a blank in its name, holding the
    // stand-in engine.
    m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/quilvan sim XXXXXX");
    if (!QFile::copy(QUILVAN_FAKE_ENGINE_PATH, Folder("cquilvan")) ||
        !QFile::copy(kData + "/datafile/two_layers.in", Folder("default.in")))
        QTest::qFail("cannot set up the program folder", __FILE__, __LINE__);
    QFile::setPermissions(Folder("cquilvan"), QFile::permissions(Folder("cquilvan")) | QFileDevice::ExeOwner);
    QFile::setPermissions(Folder("default.in"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDir::setCurrent(m_folder->path()); // table.dat lands in the working folder
    qputenv("QUILVAN_FAKE_ENGINE", "ok");
    qputenv("QUILVAN_FAKE_OUTPUT", (kData + "/results/water_year.n1c").toLocal8Bit());
    return m_folder->path().toStdString();
}

void SimulationTest::AfterRun()
{
    QDir::setCurrent(m_workingFolder);
    m_folder.reset();
}

ClimateGrid* SimulationTest::OpenGrid(const QString& dataFile)
{
    if (dataFile.isEmpty()) {
        Click(OnlyWindow("frmInput1"), "cmdEdit");
    } else {
        m_run->dialogs.QueueFileName(dataFile);
        Click(OnlyWindow("frmInput1"), "cmdFile");
    }
    FlowWindow* page1 = OnlyWindow("frmData");
    if (dataFile.isEmpty())
        TypeInto(Box(page1, "Text1"), "52");
    else
        TypeInto(Box(page1, "Text1"), "61.5"); // an edit that the copy must not carry
    Click(page1, "cmdCon");
    Click(OnlyWindow("frmData2"), "cmdContinue");
    FlowWindow* page3 = OnlyWindow("frmData3");
    if (dataFile.isEmpty())
        TypeInto(Box(page3, "Text1"), "1");
    Click(page3, "cmdCont");
    FlowWindow* page4 = OnlyWindow("frmData4");
    if (dataFile.isEmpty())
        TypeInto(Box(page4, "Text1"), "3");
    Click(page4, "cmdConti");
    return qobject_cast<ClimateGrid*>(OnlyWindow("frmClim"));
}

FlowWindow* SimulationTest::RunSimulation(Dialogs::Answer changed)
{
    m_run->dialogs.QueueAnswer(changed);
    Click(OnlyWindow("frmClim"), "cmdCont");
    return OnlyWindow("frmRuntime");
}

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
    Click(window, "cmdStt");
    QCOMPARE(text->toPlainText(), QString("The simulation is complete."));
    QVERIFY(!window->findChild<QPushButton*>("cmdStt")->isEnabled());
    QVERIFY(!window->findChild<QPushButton*>("cmdCan")->isVisible());
    QVERIFY(viewResults->isVisible() && viewResults->isEnabled());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // The disabled Start is drawn grey, the usable View Results black.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY2(DarkestGrey(window->findChild<QPushButton*>("cmdStt")) > 100, "Start looks enabled");
    QVERIFY2(DarkestGrey(viewResults) < 64, "View Results looks disabled");
    // The engine got exactly the switch, the input and the output.
    QCOMPARE(QString::fromLocal8Bit(Bytes(Folder("args.txt"))),
             "/d\n" + Folder("datain.n1c") + "\n" + Folder("dataout.n1c") + "\n");
}

void SimulationTest::answerYesThenCancelWritesTheEditedDataSet()
{
    const QString file = Folder("default.in");
    const QByteArray before = Bytes(file);
    ClimateGrid* grid = OpenGrid(file);
    grid->SetCurrentCell(2, 1);
    grid->PlaceCellEditor();
    TypeInto(grid->findChild<QLineEdit*>("Text1"), "4.25");
    m_run->dialogs.QueueSaveChoice({false, QString()});
    RunSimulation(Dialogs::Answer::Yes);
    QCOMPARE(m_run->dialogs.proposedSaveNames, QStringList{file});
    QCOMPARE(Bytes(file), before);
    const QString input = QString::fromLatin1(Bytes(Folder("datain.n1c")));
    QVERIFY(input.startsWith("180.000       15.000        61.5\r\n"));
    QVERIFY(input.contains("\r\nJan:1         4.25 "));
}

void SimulationTest::everyBlockIsWrittenFromWhatTheGridHolds()
{
    const QString file = Folder("years.in");
    const QByteArray month = "31 28 31 30 31 30 31 31 30 31 30 31  1\r\n";
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(Bytes(kData + "/datafile/two_layers.in") + "\r\nYear 2\r\n" + month +
              "E1 1 2 3 4 5\r\nE2 1 2 3 4 5\r\n" + "Year 3\r\n" + month + "F1 6 7 8 9 10\r\n");
    out.close();
    ClimateGrid* grid = OpenGrid(file);
    auto* box = grid->findChild<QComboBox*>("cboYear");
    QVERIFY(box);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    grid->SetCurrentCell(3, 2);
    grid->PlaceCellEditor();
    TypeInto(grid->findChild<QLineEdit*>("Text1"), "4.25");
    m_run->dialogs.QueueSaveChoice({false, QString()});
    RunSimulation(Dialogs::Answer::Yes);

    InputDataSet written;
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
    QCOMPARE(m_run->dialogs.proposedSaveNames, QStringList{Folder("default.in")});
    // The file is written as the program writes a data file: the rewrite.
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
    QCOMPARE(m_run->session.Cycle.DataFilePath, file.toStdString());
    // Back to the grid, and again: the same name is proposed, the question
    // asked again, the input written anew.
    Click(window, "cmdCan");
    QVERIFY(OnlyWindow("frmClim"));
    QFile::remove(Folder("datain.n1c"));
    m_run->dialogs.QueueSaveChoice({false, QString()});
    RunSimulation(Dialogs::Answer::Yes);
    QCOMPARE(m_run->dialogs.proposedSaveNames, QStringList({file, file}));
    QCOMPARE(m_run->dialogs.messages.size(), 2);
    QVERIFY(QFile::exists(Folder("datain.n1c")));
}

void SimulationTest::enterDataSetsTheHiddenValues()
{
    OpenGrid(QString());
    Click(OnlyWindow("frmClim"), "cmdCont");
    QVERIFY(OnlyWindow("frmRuntime"));
    QVERIFY(m_run->dialogs.messages.isEmpty()); // no question in an Enter-Data cycle
    const QStringList lines = QString::fromLatin1(Bytes(Folder("datain.n1c"))).split("\r\n");
    // Site, count, one layer block, misc count and title, then the values.
    // Aspect and slope were never set: the commas keep the latitude third.
    QCOMPARE(lines.at(0), QString(",,52"));
    QVERIFY2(lines.at(13).startsWith(",,,100.00000"), qPrintable(lines.at(13)));
    QVERIFY2(lines.at(17).startsWith("0.200000      135.0000      289.0000"), qPrintable(lines.at(17)));
    QCOMPARE(lines.at(22), QString("DATA AND SIMULATION OF WATERSHED. DATA FILE 1"));
}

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
    QTest::addColumn<QByteArray>("behaviour");
    QTest::addColumn<QString>("problem");
    QTest::newRow("missing engine") << QByteArray("remove") << "was not found";
    QTest::newRow("non-zero exit") << QByteArray("fail") << "exit status 3";
    QTest::newRow("no output") << QByteArray("silent") << "without writing";
    QTest::newRow("crash") << QByteArray("crash") << "stopped abnormally";
}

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
    QCOMPARE(m_run->dialogs.messages.size(), 2);
    QVERIFY2(m_run->dialogs.messages.back().text.contains(problem),
             qPrintable(m_run->dialogs.messages.back().text));
    if (behaviour == "fail")
        QVERIFY(m_run->dialogs.messages.back().text.contains("Porosity of layer 1 is 1.4"));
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
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", Folder("default.in/data").toLocal8Bit());
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
    m_run->dialogs.QueueAnswer(Dialogs::Answer::No);
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(OnlyWindow("frmClim"), "cmdCont");
    QVERIFY(OnlyWindow("frmClim"));
    QVERIFY2(m_run->dialogs.messages.back().text.contains("datain.n1c"),
             qPrintable(m_run->dialogs.messages.back().text));
}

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
    QCOMPARE(graph->Curves(), (Curves{Q::EtPlant, Q::Precipitation, Q::Precipitation}));
    Click(graph, "Command12"); // Clear
    QVERIFY(graph->isVisible());
    QVERIFY(graph->Curves().empty());
    Click(graph, "Command6");
    QCOMPARE(graph->Curves(), Curves{Q::SoilStorage});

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
    QCOMPARE(m_run->flow->CurrentWindow()->objectName(), QString("frmInput1"));
    // Closing the graph window leaves the main window, and the program runs on.
    graph->close();
    QVERIFY(OnlyWindow("frmInput1"));
    QCOMPARE(m_run->ends, 0);
}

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
    QCOMPARE(budget->CellText(0, 2).left(9), QString("JAN. 2001"));
    QCOMPARE(budget->CellText(0, 13).left(9), QString("DEC. 2001"));
    // The year's rain is the default weather's; the balance closes.
    QCOMPARE(budget->CellText(1, 1).trimmed(), QString("85.3200"));
    QCOMPARE(budget->CellText(17, 1).trimmed().toDouble(), 0.0);
    const double totalEt = budget->CellText(12, 1).toDouble();
    QVERIFY2(totalEt > 40 && totalEt < 75, qPrintable(budget->CellText(12, 1)));
}

void SimulationTest::closingWhileTheEngineRunsAsks_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("stop");
    QTest::newRow("frame, No") << false << false;
    QTest::newRow("Escape, No") << true << false;
    QTest::newRow("frame, No then Yes") << false << true;
    QTest::newRow("Escape, No then Yes") << true << true;
}

void SimulationTest::closingWhileTheEngineRunsAsks()
{
    QFETCH(bool, escape);
    QFETCH(bool, stop);
    // A stopped engine ignores the request to end and must be killed.
    qputenv("QUILVAN_FAKE_ENGINE", stop ? "hang" : "slow");
    QVERIFY(QFile::copy(kData + "/results/water_year.n1c", Folder("dataout.n1c")));
    OpenGrid(Folder("default.in"));
    FlowWindow* window = RunSimulation(Dialogs::Answer::No);
    QPointer<FlowWindow> alive(window);
    auto request = [&] {
        if (escape)
            QTest::keyClick(window->findChild<QPlainTextEdit*>("Text1"), Qt::Key_Escape);
        else
            window->close();
    };
    m_run->dialogs.QueueAnswer(Dialogs::Answer::No);
    QTimer::singleShot(300, window, request);
    if (stop) {
        m_run->dialogs.QueueAnswer(Dialogs::Answer::Yes);
        QTimer::singleShot(600, window, request);
        m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    }
    Click(window, "cmdStt");
    QVERIFY(alive);
    QCOMPARE(m_run->ends, 0);
    const auto& messages = m_run->dialogs.messages;
    QCOMPARE(messages.size(), stop ? 4 : 2);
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
    QCOMPARE(text->toPlainText(), QString("The simulation did not complete."));
    QVERIFY(window->findChild<QPushButton*>("cmdStt")->isEnabled());
    QVERIFY(window->findChild<QPushButton*>("cmdCan")->isEnabled());
    QVERIFY(!window->findChild<QPushButton*>("cmdCont")->isVisible());
    QVERIFY(ProcessEnded(EnginePid(m_folder->path())));
    QVERIFY(!QFile::exists(Folder("dataout.n1c"))); // no old output is used
}

void SimulationTest::clicksDuringTheRunAreDropped()
{
    qputenv("QUILVAN_FAKE_ENGINE", "slow");
    OpenGrid(Folder("default.in"));
    FlowWindow* window = RunSimulation(Dialogs::Answer::No);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* cancel = window->findChild<QPushButton*>("cmdCan");
    const QPoint place = cancel->mapTo(window, cancel->rect().center());
    // Queued as the window system queues a user's click, while the engine runs.
    QTimer::singleShot(500, window, [&] {
        QWindow* handle = window->windowHandle();
        const QPointF global = window->mapToGlobal(QPointF(place));
        using W = QWindowSystemInterface;
        W::handleMouseEvent<W::AsynchronousDelivery>(handle, QPointF(place), global, Qt::LeftButton,
                                                     Qt::LeftButton, QEvent::MouseButtonPress);
        W::handleMouseEvent<W::AsynchronousDelivery>(handle, QPointF(place), global, Qt::NoButton,
                                                     Qt::LeftButton, QEvent::MouseButtonRelease);
    });
    Click(window, "cmdStt");
    // Whatever input is still held back lands now.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(OnlyWindow("frmRuntime"), window);
    QCOMPARE(window->findChild<QPlainTextEdit*>("Text1")->toPlainText(),
             QString("The simulation is complete."));
    QVERIFY(window->findChild<QPushButton*>("cmdCont")->isVisible());
}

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
    environment.insert("QUILVAN_FAKE_ENGINE", "hang");
    host.setProcessEnvironment(environment);
    host.start(QUILVAN_ENGINE_HOST_PATH, {Folder("cquilvan"), Folder("default.in"), Folder("dataout.n1c")});
    QVERIFY(host.waitForStarted());
    QTRY_VERIFY(EnginePid(m_folder->path()) > 0);
    const qint64 engine = EnginePid(m_folder->path());
    QVERIFY(!ProcessEnded(engine));
    ::kill(static_cast<pid_t>(host.processId()), SIGKILL);
    QVERIFY(host.waitForFinished());
    QVERIFY2(EndsWithin(engine, 5000), "the engine outlived the program");
}

// Opens the budget window of the stand-in engine's output.
static WaterBudgetWindow* ShowBudget(FlowWindow* simulation)
{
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
    QVERIFY(!m_run->flow->Graph());
    // A row title plots its quantity; the same cell twice plots twice.
    QTableWidget* fixed = budget->FixedTable();
    QTest::mouseClick(fixed->verticalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(5, fixed->rowViewportPosition(0) + 5));
    QCOMPARE(m_run->flow->Graph()->Curves(), Curves{Q::Precipitation});
    const QPoint cell = months->visualItemRect(months->item(11, 0)).center();
    QTest::mouseClick(months->viewport(), Qt::LeftButton, {}, cell);
    Click(m_run->flow->Graph(), "Command12"); // Clear
    QTest::mouseClick(months->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(m_run->flow->Graph()->Curves(), Curves{Q::TotalEt});
    QCOMPARE(fixed->selectedItems().size(), 0); // one selection between the halves
}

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

QTEST_MAIN(SimulationTest)
#include "test_simulation.moc"
