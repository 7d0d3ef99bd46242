// The program keeps where the user left each window, in this run and the next.
#include "kit/flow_window.h"
#include "kit/window_places.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace quilvan;

class WindowPlacesTest : public QObject {
    Q_OBJECT

private slots:
    void aWindowComesBackWhereItWasLeft();
};

void WindowPlacesTest::aWindowComesBackWhereItWasLeft()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("quilvan.conf");
    const QPoint designed(40, 30), moved(210, 160);
    {
        WindowPlaces places;
        qApp->installEventFilter(&places);
        FlowWindow first;
        first.setObjectName("frmData");
        first.move(designed);
        first.show();
        QCOMPARE(first.pos(), designed); // nothing kept yet: the designed place
        first.move(moved);
        first.hide();
        // A window made anew, as the flow makes each page, at its designed place.
        FlowWindow again;
        again.setObjectName("frmData");
        again.move(designed);
        again.show();
        QCOMPARE(again.pos(), moved);
        // Another window keeps its own place.
        FlowWindow other;
        other.setObjectName("frmData2");
        other.move(designed);
        other.show();
        QCOMPARE(other.pos(), designed);
        QSettings settings(file, QSettings::IniFormat);
        places.Save(settings);
        qApp->removeEventFilter(&places);
    }
    // The next run of the program reads them back.
    WindowPlaces places;
    QSettings settings(file, QSettings::IniFormat);
    places.Load(settings);
    qApp->installEventFilter(&places);
    FlowWindow next;
    next.setObjectName("frmData");
    next.move(designed);
    next.show();
    QCOMPARE(next.pos(), moved);
    qApp->removeEventFilter(&places);
}

QTEST_MAIN(WindowPlacesTest)
#include "test_window_places.moc"
