#pragma once

#include "kit/flow_window.h"

class QPlainTextEdit;
class QPushButton;

namespace quilvan {

struct Session;
class Dialogs;

// frmRuntime: Start runs the engine once and waits for it; then View
// Results takes over where Cancel stood.
class SimulationWindow : public FlowWindow {
    Q_OBJECT
public:
    SimulationWindow(Session& session, Dialogs& dialogs);

    void Load();
    void RunEngine();
    // Back to the state after a completed run, with Cancel usable again: for
    // when the results cannot be shown.
    void OfferCancel();

signals:
    void CancelChosen();
    void ViewResultsChosen();

private:
    Session& m_session;
    Dialogs& m_dialogs;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_viewResults = nullptr;
};

} // namespace quilvan
