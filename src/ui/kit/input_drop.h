#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace quilvan {

// While one lives, mouse and key input to the program's windows is dropped
// as it arrives: a click made while the program waits is lost, never
// replayed on whatever stands in its place afterwards. Message boxes and
// other dialogs get their input as usual. Escape pressed in the watched
// window runs onEscape.
class InputDrop : public QObject {
public:
    InputDrop(QWidget* watched, std::function<void()> onEscape);
    ~InputDrop() override;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    QWidget* m_watched;
    std::function<void()> m_onEscape;
};

} // namespace quilvan
