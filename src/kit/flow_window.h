#pragma once

#include <QWidget>

namespace quilvan {

// A top-level window of the screen flow. The flow creates and destroys these
// itself; a close through the window frame is reported so that the flow can
// end the program when no other window is left.
class FlowWindow : public QWidget {
    Q_OBJECT
public:
    explicit FlowWindow(QWidget* parent = nullptr);

    // While busy (the engine or a conversion runs inside one of its methods)
    // the window refuses to close, so it cannot be destroyed under them.
    void SetBusy(bool busy) { m_busy = busy; }

signals:
    void ClosedByUser();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_busy = false;
};

} // namespace quilvan
