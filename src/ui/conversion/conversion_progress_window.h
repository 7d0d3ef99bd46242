#pragma once

#include "kit/flow_window.h"
#include "legacy/legacy_weather.h"

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quilvan {

class Dialogs;

// ConvProgForm: shows the two paths, runs the converter inside the press of
// "Convert Now" and follows its reports.
class ConversionProgressWindow : public FlowWindow {
    Q_OBJECT
public:
    // units is asked at the moment the conversion starts: the conversion
    // dialog's boxes as they are then.
    ConversionProgressWindow(const QString& inputPath, const QString& outputPath,
                             std::function<WeatherUnits()> units, Dialogs& dialogs);

    void ConvertNow();

    // The pause before the converter starts, so the user sees the window
    // change; tests shorten it.
    void SetStartPause(int milliseconds) { m_startPause = milliseconds; }

signals:
    void CancelChosen();
    void Finished();

private:
    QString m_inputPath;
    QString m_outputPath;
    std::function<WeatherUnits()> m_units;
    Dialogs& m_dialogs;
    int m_startPause = 500;
    QLabel* m_heading = nullptr;
    QLabel* m_operation = nullptr;
    QLabel* m_entireProcess = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_convert = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_end = nullptr;
};

} // namespace quilvan
