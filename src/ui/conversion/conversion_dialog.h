#pragma once

#include "kit/flow_window.h"
#include "legacy/legacy_weather.h"

class QComboBox;
class QLineEdit;

namespace quilvan {

class Dialogs;

// QuilConvertForm: names the legacy file, the data file to write and the
// units of the legacy file's weather. It stays open, hidden, while the
// conversion runs, since the conversion reads its units.
class ConversionDialog : public FlowWindow {
    Q_OBJECT
public:
    ConversionDialog(const QString& programFolder, Dialogs& dialogs);

    // The entry each unit box names, picked or typed (UnitEntryNamed);
    // kNoUnitEntry where the text names none, which Convert refuses.
    WeatherUnits Units() const;

signals:
    // The paths passed the checks; the dialog has hidden itself.
    void ConvertConfirmed(const QString& inputPath, const QString& outputPath);
    void Cancelled();

private:
    void Browse(QLineEdit* box, QString& keptName, const QString& title, const QString& filter,
                const QString& extension);
    void Convert();
    // The refusal for the first box whose text names no entry, or empty.
    QString UnknownUnit() const;

    QString m_programFolder;
    Dialogs& m_dialogs;
    QLineEdit* m_input = nullptr;
    QLineEdit* m_output = nullptr;
    QString m_inputDialogName;
    QString m_outputDialogName;
    std::array<QComboBox*, kWeatherQuantityCount> m_units{};
};

} // namespace quilvan
