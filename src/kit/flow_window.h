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

    // While a conversion runs inside one of its methods the window refuses
    // to close, so it cannot be destroyed under it.
    void RefuseClose(bool refuse) { m_refuseClose = refuse; }

signals:
    void ClosedByUser();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_refuseClose = false;
};

} // namespace quilvan
