#pragma once

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QString>

class QSettings;

namespace quilvan {

// Keeps where the user left each window of the flow: a window shown again
// (in this run or the next, through settings) comes back where it was last
// hidden, not at its designed place. Only the program installs it, on the
// application, so tests see the designed places.
class WindowPlaces : public QObject {
    Q_OBJECT
public:
    explicit WindowPlaces(QObject* parent = nullptr) : QObject(parent) {}

    // The places kept under "windows/" in settings.
    void Load(QSettings& settings);
    void Save(QSettings& settings);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<QString, QPoint> m_places; // by the window's object name
};

} // namespace quilvan
