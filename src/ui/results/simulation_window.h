#pragma once

#include "kit/flow_window.h"
#include "results/engine_runner.h"

class QPlainTextEdit;
class QPushButton;

namespace quilvan {

struct Session;
class Dialogs;

// frmRuntime: Start runs the engine once and waits for it, saying meanwhile
// that it runs and for how long; then it says how the run ended (with the
// engine's warnings, if it gave any) and View Results takes over where Cancel
// stood. While the engine runs, a close through the frame or Escape offers to
// stop it: the way out of a hung run.
class SimulationWindow : public FlowWindow {
    Q_OBJECT
public:
    SimulationWindow(Session& session, Dialogs& dialogs);

    void Load();
    void RunEngine();
    // Back to the state after a completed run, with Cancel usable again: for
    // when the results cannot be shown.
    void OfferCancel();

    // What the window says after a run that succeeded: that it is complete,
    // with how many warnings, and the warnings to read below.
    static QString CompletedText(const EngineWarnings& warnings);

protected:
    void closeEvent(QCloseEvent* event) override;

signals:
    void CancelChosen();
    void ViewResultsChosen();

private:
    void OfferToStop();

    Session& m_session;
    Dialogs& m_dialogs;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_viewResults = nullptr;
    EngineRunner m_runner;
    bool m_asking = false;
};

} // namespace quilvan
