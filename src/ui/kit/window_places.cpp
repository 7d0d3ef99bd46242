/*
 * Remembers window positions under the windows' object names and puts the windows back there. The
 * event filter records a place on Hide and applies it on Show, while Load and Save carry the same
 * table from and to the settings. A loaded place takes effect only at a window's next Show, so
 * Load belongs before the windows appear.
 */
#include "kit/window_places.h"

#include "kit/flow_window.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QSettings>

namespace quilvan {

namespace {

constexpr auto kGroup = "windows";

} // namespace

void WindowPlaces::Load(QSettings& settings)
{
    settings.beginGroup(QString::fromLatin1(kGroup));
    // An entry that does not convert to a point is skipped, so that window keeps its designed
    // place.
    for (const QString& name : settings.childKeys())
        if (const QVariant place = settings.value(name); place.canConvert<QPoint>())
            m_places.insert(name, place.toPoint());
    settings.endGroup();
}

void WindowPlaces::Save(QSettings& settings)
{
    // The windows still open when the program ends are where the user left them too.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<FlowWindow*>(widget);
            window && window->isVisible() && !window->objectName().isEmpty())
            m_places.insert(window->objectName(), window->pos());
    settings.beginGroup(QString::fromLatin1(kGroup));
    for (auto it = m_places.begin(); it != m_places.end(); ++it)
        settings.setValue(it.key(), it.value());
    settings.endGroup();
}

bool WindowPlaces::eventFilter(QObject* watched, QEvent* event)
{
    // An application-wide filter sees the events of every object, so the cheap type test comes
    // first.
    if (event->type() != QEvent::Hide && event->type() != QEvent::Show)
        return QObject::eventFilter(watched, event);
    auto* window = qobject_cast<FlowWindow*>(watched);
    if (!window || !window->isWindow() || window->objectName().isEmpty())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Hide) {
        m_places.insert(window->objectName(), window->pos());
    } else if (event->type() == QEvent::Show) {
        // The point tested lies 8 pixels inside the corner: a place of (-4, 0) is tested at (4, 8)
        // and still taken.
        const auto place = m_places.constFind(window->objectName());
        // A place on a screen that is no longer there is not taken.
        if (place != m_places.constEnd() && QApplication::screenAt(*place + QPoint(8, 8)))
            window->move(*place);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quilvan
