/*
 * Drives the program's start window through simulated clicks and checks what it shows, asks and
 * stores. The tests find the window through OnlyWindow, press its buttons by object name, then
 * read the outcome from m_run, which holds the session, the scripted dialogs and the count of
 * program ends. Answers and file names are queued before the click that needs them, because the
 * results are compared as soon as the click returns.
 */
#include "app/screen_flow.h"
#include "flow_harness.h"
#include "flow_test.h"
#include "gui_test_support.h"
#include "kit/look.h"
#include "kit/session.h"
#include "scripted_dialogs.h"

#include <QLabel>

#include <memory>

using namespace quilvan;
using namespace quilvan::testing;

class MainWindowTest : public FlowTest {
    Q_OBJECT
protected:
    // No such folder exists, so looking for default.in there fails. The paths expected below
    // repeat this name, blank included.
    std::string RunFolder() override { return "/nonexistent/Quilvan Folder"; }

private slots:

    void showsOnlyTheMainWindowWithPictureAndButtons();
    void setsUnitCaptionsOnLoad();
    void helpText();
    void exitAnsweredNoKeepsEverything();
    void exitAnsweredYesEndsTheProgram();
    void closingTheMainWindowEndsTheProgram();
    void cancelledDataFileDialog();
    void defaultFileSetsModeAndPath();
};

void MainWindowTest::showsOnlyTheMainWindowWithPictureAndButtons()
{
    FlowWindow* window = OnlyWindow("frmInput1");
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QString("Quilvan - [Main]"));
    QVERIFY(!window->windowIcon().isNull());
    // Fixed size: the window cannot be resized.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    const auto* picture = window->findChild<QLabel*>("Image1");
    QVERIFY(picture);
    // This is the size of the pixmap itself, not of the label; a label without a picture would
    // give an empty size and fail here.
    QCOMPARE(picture->pixmap().size(), QSize(439, 319));
    QStringList captions;
    for (const char* name : {"cmdHelp", "cmdConv", "cmdFile", "cmdDef", "cmdEdit", "cmdExit"}) {
        auto* button = window->findChild<QPushButton*>(name);
        // A failed check leaves the test, so a missing button is reported by name and the null
        // pointer is never used below.
        QVERIFY2(button, name);
        captions << button->text();
    }
    QCOMPARE(captions, QStringList({"Help...", "Convert-File...", "Data-File...", "Default-File...",
                                    "Enter-Data...", "Exit"}));
    // Every button fits inside the window, in one column at the right edge.
    for (auto* button : window->findChildren<QPushButton*>()) {
        QVERIFY(window->rect().contains(button->geometry()));
        // A geometry is relative to the widget's parent, so the buttons are compared with the
        // picture's container, not with the picture. right() is the last column inside: a
        // container at 10 that is 100 wide gives 109, and a button may start at 110.
        QVERIFY(button->geometry().left() > picture->parentWidget()->geometry().right());
    }
}

void MainWindowTest::setsUnitCaptionsOnLoad()
{
    QCOMPARE(m_run->session.Cycle.ClimateUnitCaptions,
             (std::array<std::string, 5>{"(cm)", "(Langleys)", "(millibars)", "(C degrees)", "(m/s)"}));
}

// The text is compared whole, so even a changed blank at a line's end fails.
void MainWindowTest::helpText()
{
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(OnlyWindow("frmInput1"), "cmdHelp");
    QCOMPARE(m_run->dialogs.messages.size(), 1);
    const auto& message = m_run->dialogs.messages.front();
    QCOMPARE(message.title, QString("Quilvan"));
    QCOMPARE(
        message.text,
        QString(
            "There are four ways to start Quilvan: \n\n"
            "1. If you start with an old fortran formatted input data file, click on Convert-File button;  \n"
            "2. If you start with a new windows formatted input data file, click on Data-File button;  \n"
            "3. If you like to start with the default input data file, click on Default-File button;  \n"
            "4. If you like to enter all the input data by yourself, click on Enter-Data button.  "));
    QCOMPARE(message.buttons, Dialogs::Buttons::Ok);
    QCOMPARE(message.icon, Dialogs::Icon::None);
    QVERIFY(OnlyWindow("frmInput1"));
}

void MainWindowTest::exitAnsweredNoKeepsEverything()
{
    FlowWindow* window = OnlyWindow("frmInput1");
    m_run->dialogs.QueueAnswer(Dialogs::Answer::No);
    Click(window, "cmdExit");
    const auto& message = m_run->dialogs.messages.front();
    QCOMPARE(message.title, QString("Quilvan"));
    QCOMPARE(message.text, QString("Are you sure you want to quit?"));
    QCOMPARE(message.buttons, Dialogs::Buttons::YesNo);
    QCOMPARE(message.icon, Dialogs::Icon::Question);
    QCOMPARE(m_run->ends, 0);
    // The same window object must still be there, not a new one of that name.
    QCOMPARE(OnlyWindow("frmInput1"), window);
}

void MainWindowTest::exitAnsweredYesEndsTheProgram()
{
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Yes);
    Click(OnlyWindow("frmInput1"), "cmdExit");
    QCOMPARE(m_run->ends, 1);
    QVERIFY(VisibleWindows().isEmpty());
}

void MainWindowTest::closingTheMainWindowEndsTheProgram()
{
    // No answer is queued, since this way out, unlike the Exit button, asks nothing.
    OnlyWindow("frmInput1")->close();
    QCOMPARE(m_run->ends, 1);
    QVERIFY(m_run->dialogs.messages.isEmpty()); // no question
    QVERIFY(VisibleWindows().isEmpty());
}

void MainWindowTest::cancelledDataFileDialog()
{
    // Values left over from before make the outcome visible: cancelling keeps the mode but empties
    // the path.
    m_run->session.Cycle.Mode = StartMode::EnterData; // from an earlier cycle
    m_run->session.Cycle.DataFilePath = "/some/earlier.in";
    FlowWindow* window = OnlyWindow("frmInput1");
    m_run->dialogs.QueueFileName(QString());
    Click(window, "cmdFile");
    QCOMPARE(m_run->dialogs.fileRequests.size(), 1);
    const auto& request = m_run->dialogs.fileRequests.front();
    QCOMPARE(request.title, QString("Select Data file to use:"));
    QCOMPARE(request.filter, QString("Data(*.in)|*.in|Text (*.txt)|*.txt|All files(*.*)|*.*"));
    QCOMPARE(request.defaultExtension, QString("*.in"));
    QCOMPARE(request.initialFolder, QString("/nonexistent/Quilvan Folder"));
    QCOMPARE(request.fileName, QString());
    QCOMPARE(m_run->session.Cycle.Mode, StartMode::EnterData);
    QCOMPARE(m_run->session.Cycle.DataFilePath, std::string());
    QCOMPARE(OnlyWindow("frmInput1"), window);
}

void MainWindowTest::defaultFileSetsModeAndPath()
{
    // The program folder holds no default.in: page 1 cannot read it.
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    // The queued Ok answers the message about the unreadable file; mode and path are expected to
    // be set despite that failure.
    Click(OnlyWindow("frmInput1"), "cmdDef");
    QCOMPARE(m_run->session.Cycle.Mode, StartMode::DefaultFile);
    QCOMPARE(m_run->session.Cycle.DataFilePath, std::string("/nonexistent/Quilvan Folder/default.in"));
}

// The class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
