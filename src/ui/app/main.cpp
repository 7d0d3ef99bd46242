#include "app/screen_flow.h"
#include "kit/dialogs.h"
#include "kit/look.h"
#include "kit/session.h"
#include "kit/window_places.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Per-user state (settings, the engine's work folder) is kept under the program's own name.
    QApplication::setOrganizationName(QStringLiteral("quilvan"));
    QApplication::setApplicationName(QStringLiteral("quilvan"));
    QApplication::setApplicationVersion(QStringLiteral(QUILVAN_VERSION));
    // The screen flow decides when the program ends: windows are replaced
    // one by another, and only a close by the user can leave none.
    QApplication::setQuitOnLastWindowClosed(false);
    quilvan::InstallLook();

    quilvan::Session session;
    // Only the program keeps the folder between runs; tests make sessions of their own.
    QSettings settings;
    session.LastDataFolder = settings.value(QStringLiteral("folders/data")).toString().toStdString();
    quilvan::WindowPlaces places;
    places.Load(settings);
    app.installEventFilter(&places);
    quilvan::QtDialogs dialogs;
    quilvan::ScreenFlow flow(session, dialogs, [] { QApplication::quit(); });
    flow.Start();
    const int status = QApplication::exec();
    places.Save(settings);
    if (!session.LastDataFolder.empty())
        settings.setValue(QStringLiteral("folders/data"), QString::fromStdString(session.LastDataFolder));
    return status;
}
