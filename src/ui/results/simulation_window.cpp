/*
 * Carries an engine run from the Start button to its outcome and shows in a single text field what
 * state it is in. RunEngine waits in the runner while events are still handled, which is how the
 * clock ticks and how OfferToStop can be reached in the middle of a run. Stopping only makes the
 * runner return a failure; the texts and buttons are then put right in RunEngine. After a success
 * the warnings lie in the session for the windows that follow.
 */
#include "results/simulation_window.h"

#include "kit/dialogs.h"
#include "kit/input_drop.h"
#include "kit/look.h"
#include "kit/qt_text.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"
#include "results/engine_runner.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace quilvan {

namespace {

// Places and sizes in twips, as designed.
constexpr int kWidth = 5070, kHeight = 3375;
const QString kWelcome = QStringLiteral("Please click on the start button to begin the simulation.\n");

} // namespace

SimulationWindow::SimulationWindow(Session& session, Dialogs& dialogs)
    : m_session(session), m_dialogs(dialogs), m_runner(session.EngineStopGraceMs)
{
    setObjectName(QStringLiteral("frmRuntime"));
    setWindowTitle(QStringLiteral("Quilvan - [Simulation]"));
    setFont(SansSerifFont());

    m_text = new QPlainTextEdit(kWelcome, this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setFrameStyle(QFrame::NoFrame);
    m_text->setFont(SansSerifFont(12));
    m_text->setReadOnly(true);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, kWindowGrey);
    palette.setColor(QPalette::Text, QColor(0, 0, 255));
    m_text->setPalette(palette);
    PlaceTwips(m_text, 360, 600, 4455, 1575);

    auto makeButton = [this](const char* name, const char* caption, int x) {
        auto* button = new QPushButton(QString::fromLatin1(caption), this);
        button->setObjectName(QString::fromLatin1(name));
        PlaceTwips(button, x, 2400, 1935, 615);
        return button;
    };
    m_start = makeButton("cmdStt", "Start", 360);
    m_cancel = makeButton("cmdCan", "Cancel", 2760);
    m_viewResults = makeButton("cmdCont", "View Results", 2760);
    // Takes the same place as Cancel, so just one of the two may be visible at a time.
    m_viewResults->hide();
    m_viewResults->setEnabled(false);

    connect(m_start, &QPushButton::clicked, this, &SimulationWindow::RunEngine);
    connect(m_cancel, &QPushButton::clicked, this, &SimulationWindow::CancelChosen);
    connect(m_viewResults, &QPushButton::clicked, this, &SimulationWindow::ViewResultsChosen);

    SetDesignedSize(this, kWidth, kHeight);
}

void SimulationWindow::Load()
{
    CentreOnScreen(this);
}

// The heading counts by warnings.count, not by the number of lines, since a closing line "5
// further warnings not shown" stands for 5. Two warnings a and b give the heading, an empty line,
// then a and b on lines of their own.
QString SimulationWindow::CompletedText(const EngineWarnings& warnings)
{
    if (warnings.count == 0)
        return QStringLiteral("The simulation is complete.");
    QString text = warnings.count == 1
                       ? QStringLiteral("The simulation is complete, with 1 warning.")
                       : QStringLiteral("The simulation is complete, with %1 warnings.").arg(warnings.count);
    text += QStringLiteral("\n");
    for (const std::string& line : warnings.lines)
        text += QStringLiteral("\n") + QString::fromStdString(line);
    return text;
}

void SimulationWindow::RunEngine()
{
    m_cancel->setEnabled(false);
    BeginBusy();
    // Run lets events through, so an enabled Start could begin a second run inside the first.
    m_start->setEnabled(false);
    // What is going on, while it goes on: the seconds since the start.
    QElapsedTimer elapsed;
    elapsed.start();
    // The lambda refers to the local elapsed, so the timer calling it has to be gone first; clock
    // is declared later and is therefore destroyed earlier. The division drops fractions: 2999 ms
    // reads 2 s.
    const auto showRunning = [this, &elapsed] {
        m_text->setPlainText(QStringLiteral("Running\u2026 %1 s").arg(elapsed.elapsed() / 1000));
    };
    showRunning();
    QTimer clock;
    connect(&clock, &QTimer::timeout, this, showRunning);
    clock.start(1000);
    std::expected<EngineWarnings, QString> run;
    // The daily values of an earlier run must not pass for this one's.
    const QString daily = PathToQt(m_session.EngineDailyPath());
    QFile::remove(daily);
    {
        // The braces end the drop as soon as Run returns, before a message asks for the user's
        // input.
        const InputDrop drop(this, [this] { OfferToStop(); });
        run = m_runner.Run(PathToQt(m_session.EngineProgramPath()),
                           EngineRunner::Arguments(PathToQt(m_session.EngineInputPath()),
                                                   PathToQt(m_session.EngineOutputPath()), daily),
                           PathToQt(m_session.EngineOutputPath()));
    }
    // A tick after this point would write "Running" over the final text.
    clock.stop();
    EndBusy();
    if (!run) {
        QFile::remove(daily);
        // Nothing to view: back to the first state, so the user can go back
        // to the grid or try again.
        m_session.Warnings = {};
        m_text->setPlainText(QStringLiteral("The simulation did not complete.\n\n") + run.error());
        m_start->setEnabled(true);
        m_cancel->setEnabled(true);
        m_dialogs.Tell(this, kQuilvanTitle, run.error(), Dialogs::Icon::Exclamation);
        return;
    }
    // The warnings are stored before View Results can be pressed, as the water budget window reads
    // them from the session.
    m_session.Warnings = *run;
    m_text->setPlainText(CompletedText(*run));
    // Start stays disabled after a success, so this window runs the engine to completion once.
    m_cancel->hide();
    m_viewResults->show();
    m_viewResults->setEnabled(true);
}

void SimulationWindow::closeEvent(QCloseEvent* event)
{
    if (!m_runner.IsRunning()) {
        FlowWindow::closeEvent(event);
        return;
    }
    // The window stays to show how the run ended.
    event->ignore();
    OfferToStop();
}

void SimulationWindow::OfferToStop()
{
    // One question at a time: a close through the frame while it is up
    // must not stack a second one.
    if (m_asking)
        return;
    m_asking = true;
    const auto answer =
        m_dialogs.Ask(this, {kQuilvanTitle, QStringLiteral("The simulation is still running. Stop it?"),
                             Dialogs::Buttons::YesNo, Dialogs::Icon::Question});
    m_asking = false;
    if (answer == Dialogs::Answer::Yes)
        m_runner.Stop();
}

// The text is left as it is and Start stays disabled: the way on is Cancel.
void SimulationWindow::OfferCancel()
{
    m_viewResults->hide();
    m_cancel->show();
    m_cancel->setEnabled(true);
}

} // namespace quilvan
