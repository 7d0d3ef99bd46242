/*
 * Swallows user input to the flow's windows for as long as an InputDrop object lives, by filtering
 * the events of the whole application. The constructor installs the filter and the destructor
 * removes it, so the object's scope sets the period.
 */
#include "kit/input_drop.h"

#include "kit/flow_window.h"

#include <QApplication>
#include <QKeyEvent>

namespace quilvan {

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

InputDrop::InputDrop(QWidget* watched, std::function<void()> onEscape)
    : m_watched(watched), m_onEscape(std::move(onEscape))
{
    qApp->installEventFilter(this);
}

InputDrop::~InputDrop()
{
    qApp->removeEventFilter(this);
}

bool InputDrop::eventFilter(QObject* receiver, QEvent* event)
{
    if (!IsUserInput(event->type()) || !receiver->isWidgetType())
        return false;
    // The decision rests on the top-level window, so a button inside a FlowWindow is blocked while
    // a message box, being its own window, still works.
    QWidget* window = static_cast<QWidget*>(receiver)->window();
    if (!qobject_cast<FlowWindow*>(window))
        return false;
    if (window == m_watched && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_onEscape)
        m_onEscape();
    // Returning true stops delivery, including that of the Escape press just handled.
    return true;
}

} // namespace quilvan
