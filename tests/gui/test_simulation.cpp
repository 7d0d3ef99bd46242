#include "app/screen_flow.h"
#include "common/file_io.h"
#include "flow_harness.h"
#include "gui_test_support.h"
#include "kit/look.h"
#include "kit/session.h"
#include "pages/climate_grid.h"
#include "results/graph_window.h"
#include "results/water_budget_window.h"
#include "scripted_dialogs.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <memory>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

const QString kData = QStringLiteral(QUILVAN_TEST_DATA);

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class SimulationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void answerNoCopiesTheDataFile();
    void answerYesThenCancelWritesTheEditedDataSet();
    void answerYesThenSaveUnderTheSameName();
    void answerYesThenSaveUnderAnotherName();
    void enterDataSetsTheHiddenValues();
    void cancelBeforeStartReturnsToTheGrid();
    void engineFailures_data();
    void engineFailures();
    void unwritableProgramFolderKeepsTheGrid();
    void resultsTableGraphAndRestart();
    void brokenEngineOutputIsReported();
    void restartCancelledLeavesEverything();
    void realEngineOnTheDefaultDataSet();
    void closingWhileTheEngineRunsIsRefused();
    void budgetRowChoices();
    void lastWindowHiddenByItsButtonEndsTheProgram();

private:
    // Goes from the main window through every page to the climate grid.
    ClimateGrid* OpenGrid(const QString& dataFile);
    FlowWindow* RunSimulation(Dialogs::Answer changed);
    QString Folder(const QString& name) const { return m_folder->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_workingFolder;
    std::unique_ptr<FlowHarness> m_run;
};

void SimulationTest::initTestCase()
{
    InstallLook();
    m_workingFolder = QDir::currentPath();
}

void SimulationTest::init()
{
    // A program folder of our own, with a blank in its name, holding the
    // stand-in engine.
    m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/quilvan sim XXXXXX");
    QVERIFY(QFile::copy(QUILVAN_FAKE_ENGINE_PATH, Folder("cquilvan")));
    QFile::setPermissions(Folder("cquilvan"), QFile::permissions(Folder("cquilvan")) | QFileDevice::ExeOwner);
    QVERIFY(QFile::copy(kData + "/datafile/two_layers.in", Folder("default.in")));
    QFile::setPermissions(Folder("default.in"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDir::setCurrent(m_folder->path()); // table.dat lands in the working folder
    qputenv("QUILVAN_FAKE_ENGINE", "ok");
    qputenv("QUILVAN_FAKE_OUTPUT", (kData + "/results/water_year.n1c").toLocal8Bit());

    m_run = std::make_unique<FlowHarness>(m_folder->path().toStdString());
}

void SimulationTest::cleanup()
{
    QVERIFY2(m_run->dialogs.AllAnswersUsed(), "a queued answer was never asked for");
    m_run.reset();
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

void SimulationTest::answerYesThenSaveUnderTheSameName()
{
    m_run->session.Values.Mode = StartMode::DefaultFile;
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
    QCOMPARE(m_run->session.Values.DataFilePath, file.toStdString());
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
    // A program folder inside a regular file: nothing can be written there.
    m_run->session.ProgramFolderPath = Folder("default.in").toStdString();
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
    QCOMPARE(graph->Curves(), std::vector<int>{11});
    // BALANCE plots nothing.
    QTest::mouseClick(months->viewport(), Qt::LeftButton, {},
                      months->visualItemRect(months->item(16, 3)).center());
    QCOMPARE(graph->Curves(), std::vector<int>{11});
    Click(graph, "cmdPrecip");
    Click(graph, "cmdPrecip");
    QCOMPARE(graph->Curves(), (std::vector<int>{11, 1, 1}));
    Click(graph, "Command12"); // Clear
    QVERIFY(graph->isVisible());
    QVERIFY(graph->Curves().empty());
    Click(graph, "Command6");
    QCOMPARE(graph->Curves(), std::vector<int>{16});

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
    QCOMPARE(graph->Curves(), std::vector<int>{16});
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

void SimulationTest::closingWhileTheEngineRunsIsRefused()
{
    qputenv("QUILVAN_FAKE_ENGINE", "slow");
    OpenGrid(Folder("default.in"));
    FlowWindow* window = RunSimulation(Dialogs::Answer::No);
    QPointer<FlowWindow> alive(window);
    bool closed = true;
    QTimer::singleShot(200, window, [&] { closed = window->close(); });
    Click(window, "cmdStt");
    QVERIFY(!closed);
    QVERIFY(alive);
    QCOMPARE(m_run->ends, 0);
    QCOMPARE(window->findChild<QPlainTextEdit*>("Text1")->toPlainText(),
             QString("The simulation is complete."));
    // Afterwards the window closes as any other.
    QVERIFY(window->close());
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
    QCOMPARE(m_run->flow->Graph()->Curves(), std::vector<int>{1});
    const QPoint cell = months->visualItemRect(months->item(11, 0)).center();
    QTest::mouseClick(months->viewport(), Qt::LeftButton, {}, cell);
    Click(m_run->flow->Graph(), "Command12"); // Clear
    QTest::mouseClick(months->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(m_run->flow->Graph()->Curves(), std::vector<int>{12});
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
