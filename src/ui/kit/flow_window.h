#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;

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

    // What Enter presses: the button that has the focus, else the default
    // button; or the default button alone (and nothing while it is hidden).
    enum class EnterPresses { FocusedOrDefault, DefaultOnly };
    // Makes button the window's default button (drawn as such) for Enter.
    void SetDefaultButton(QPushButton* button, EnterPresses rule = EnterPresses::FocusedOrDefault);

signals:
    void ClosedByUser();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_refuseClose = false;
    QPointer<QPushButton> m_default;
    EnterPresses m_enterRule = EnterPresses::FocusedOrDefault;
};

} // namespace quilvan
