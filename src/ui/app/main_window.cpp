/*
 * Offers the ways to start a session and records the choice in the session's Cycle. The three
 * start methods first store a mode, and a file path where one is needed, and then emit
 * StartChosen, so a receiver finds the session ready. Convert-File is passed on as a signal
 * without touching the session, and Exit asks before it emits. The window itself neither reads a
 * data file nor ends the program.
 */
#include "app/main_window.h"

#include "app/title_picture.h"
#include "kit/dialogs.h"
#include "kit/look.h"
#include "kit/qt_text.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"
#include "kit/window_icon.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace quilvan {

namespace {

// Places and sizes in twips, as designed.
constexpr int kWindowLeft = 1095, kWindowTop = 1455, kWindowWidth = 9510, kWindowHeight = 6690;
constexpr QRect kPanelFrame(360, 480, 7215, 5655); // SSPanel1
constexpr QRect kPictureBox(720, 840, 6525, 4845); // Panel3D1
constexpr QRect kPicture(0, 0, 6585, 4785);        // Image1, inside Panel3D1

// The name becomes the button's object name, and the constructor uses the same text to find the
// button and connect it. A name changed here must be changed there too.
struct ButtonPlace {
    const char* name;
    const char* caption;
    QRect place;
    bool serif; // "MS Serif" 6.75 bold; otherwise "MS Sans Serif" 8.25 bold
};
constexpr ButtonPlace kButtons[] = {
    {"cmdHelp", "Help...", QRect(7860, 480, 1455, 795), true},
    {"cmdConv", "Convert-File...", QRect(7860, 1500, 1455, 795), false},
    {"cmdFile", "Data-File...", QRect(7860, 2520, 1455, 795), true},
    {"cmdDef", "Default-File...", QRect(7860, 3480, 1455, 795), true},
    {"cmdEdit", "Enter-Data...", QRect(7860, 4440, 1455, 795), true},
    {"cmdExit", "Exit", QRect(7860, 5400, 1455, 735), true},
};

const QString kHelpText = QStringLiteral(
    "There are four ways to start Quilvan: \n\n"
    "1. If you start with an old fortran formatted input data file, click on Convert-File button;  \n"
    "2. If you start with a new windows formatted input data file, click on Data-File button;  \n"
    "3. If you like to start with the default input data file, click on Default-File button;  \n"
    "4. If you like to enter all the input data by yourself, click on Enter-Data button.  ");

QPixmap TitlePixmap(const Session& session)
{
    // The picture lies beside the program; drawn afresh if it went missing.
    QPixmap pixmap(PathToQt(session.ResourceFile(PathFromQt(kTitlePictureFileName))));
    // The pixmap is also null when the file exists but cannot be read as a picture, so that case
    // is drawn as well.
    return pixmap.isNull() ? QPixmap::fromImage(DrawTitlePicture()) : pixmap;
}

} // namespace

MainWindow::MainWindow(Session& session, Dialogs& dialogs) : m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmInput1"));
    setWindowTitle(QStringLiteral("Quilvan - [Main]"));
    setWindowIcon(QuilvanIcon());
    setFont(SansSerifFont());

    AddRaisedPanel(this, QStringLiteral("SSPanel1"), kPanelFrame);

    auto* pictureBox = new QFrame(this);
    pictureBox->setObjectName(QStringLiteral("Panel3D1"));
    PlaceTwips(pictureBox, kPictureBox);
    auto* picture = new QLabel(pictureBox);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(TitlePixmap(session));
    PlaceTwips(picture, kPicture);

    for (const ButtonPlace& place : kButtons) {
        auto* button = new QPushButton(QString::fromLatin1(place.caption), this);
        button->setObjectName(QString::fromLatin1(place.name));
        button->setFont(place.serif ? SerifFont() : SansSerifFont());
        PlaceTwips(button, place.place);
    }
    // Works only after the loop above has made the buttons. For a name that is not in kButtons it
    // returns null, and the connect then fails with no more than a warning at run time.
    auto button = [this](const char* name) { return findChild<QPushButton*>(QString::fromLatin1(name)); };
    connect(button("cmdHelp"), &QPushButton::clicked, this, &MainWindow::ShowHelp);
    connect(button("cmdConv"), &QPushButton::clicked, this, &MainWindow::ConvertChosen);
    connect(button("cmdFile"), &QPushButton::clicked, this, &MainWindow::ChooseDataFile);
    connect(button("cmdDef"), &QPushButton::clicked, this, &MainWindow::ChooseDefaultFile);
    connect(button("cmdEdit"), &QPushButton::clicked, this, &MainWindow::ChooseEnterData);
    connect(button("cmdExit"), &QPushButton::clicked, this, &MainWindow::AskExit);

    SetDesignedSize(this, kWindowWidth, kWindowHeight);
    MoveToTwips(this, kWindowLeft, kWindowTop);

    // Every load of the main window sets the captions again.
    m_session.Cycle.ClimateUnitCaptions = kDefaultClimateUnitCaptions;
}

void MainWindow::ShowHelp()
{
    m_dialogs.Tell(this, kQuilvanTitle, kHelpText);
}

void MainWindow::ChooseDataFile()
{
    Dialogs::FileRequest request;
    request.title = QStringLiteral("Select Data file to use:");
    request.filter = QStringLiteral("Data(*.in)|*.in|Text (*.txt)|*.txt|All files(*.*)|*.*");
    request.defaultExtension = QStringLiteral("*.in");
    // The folder of the last data file opened or saved, else the installed samples' folder.
    request.initialFolder = PathToQt(m_session.LastDataFolder.empty() ? m_session.ResourceFolderPath()
                                                                      : m_session.LastDataFolder);
    const QString chosen = m_dialogs.OpenFileName(this, request);
    // Stored before the test for a cancelled dialog, so the outcome replaces an earlier path in
    // either case. Mode and LastDataFolder change only when a file was chosen.
    m_session.Cycle.DataFilePath = PathFromQt(chosen);
    if (chosen.isEmpty())
        return;
    m_session.Cycle.Mode = StartMode::DataFile;
    // Keeps the folder without the file name: /data/run/a.in gives /data/run. The next dialog
    // opens there, and main() writes it to the settings when the program ends.
    m_session.LastDataFolder = PathFromQt(QFileInfo(chosen).absolutePath());
    // Has to come last: a directly connected receiver runs inside the emit and sees only what has
    // been stored by then.
    emit StartChosen();
}

// Leaves LastDataFolder alone, so that the installed file's folder does not replace the user's own
// as the place where the next file dialog opens.
void MainWindow::ChooseDefaultFile()
{
    m_session.Cycle.Mode = StartMode::DefaultFile;
    m_session.Cycle.DataFilePath = m_session.ResourceFile("default.in");
    emit StartChosen();
}

// Sets the mode only. DataFilePath keeps what it held before, so the mode and not the path tells
// how the session starts.
void MainWindow::ChooseEnterData()
{
    m_session.Cycle.Mode = StartMode::EnterData;
    emit StartChosen();
}

// Only Yes emits; any other answer keeps the window open. The receiver of the signal decides how
// the program ends.
void MainWindow::AskExit()
{
    const auto answer = m_dialogs.Ask(this, {kQuilvanTitle, QStringLiteral("Are you sure you want to quit?"),
                                             Dialogs::Buttons::YesNo, Dialogs::Icon::Question});
    if (answer == Dialogs::Answer::Yes)
        emit ExitConfirmed();
}

} // namespace quilvan
