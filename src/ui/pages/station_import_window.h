#pragma once

#include "data/data_file.h"
#include "kit/flow_window.h"
#include "station/station_table.h"

#include <QString>

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace quilvan {

struct Session;
class Dialogs;

// frmStation: a daily station table read into climate blocks, one a
// calendar year, for the climate grid. "Browse..." chooses the table; the
// window then shows the columns the header names, what each holds and in
// which unit, and those it does not read, before anything is imported, and
// again whenever an option changes. Import reads the whole table; a refusal
// says, as quilvan-batch climate does, the line, the column and the text,
// and the window stays for the options to be mended. A table read is told
// of (its years and days, and every note of the reader) and handed on by
// Imported.
class StationImportWindow : public FlowWindow {
    Q_OBJECT
public:
    StationImportWindow(const Session& session, Dialogs& dialogs);

    // Reads the table at path as "Browse..." does after its file dialog.
    void OpenTable(const QString& path);
    void ChooseTable();
    // Reads the whole table and, when it is taken, emits Imported.
    void Import();

    // The options as the boxes set them, or why one is refused.
    std::expected<StationOptions, QString> Options() const;
    // The blocks of the last table imported.
    const std::vector<ClimateBlockRows>& Blocks() const { return m_blocks; }
    // Its day's temperature range by month, when it has Tmax and Tmin.
    const std::optional<std::array<double, 12>>& TemperatureRange() const { return m_temperatureRange; }
    QTableWidget* ColumnTable() const { return m_columns; }

signals:
    void Imported();
    void Cancelled();

private:
    // Shows what the header of the table names under the options set now.
    void ShowHeader();

    const Session& m_session;
    Dialogs& m_dialogs;
    QString m_path;
    std::string m_text;
    std::vector<ClimateBlockRows> m_blocks;
    std::optional<std::array<double, 12>> m_temperatureRange;
    QLabel* m_file = nullptr;
    QCheckBox* m_comma = nullptr;
    QComboBox* m_dates = nullptr;
    QComboBox* m_delimiter = nullptr;
    QLineEdit* m_windHeight = nullptr;
    QSpinBox* m_fill = nullptr;
    QCheckBox* m_drop = nullptr;
    QTableWidget* m_columns = nullptr;
    QLabel* m_ignored = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_import = nullptr;
};

} // namespace quilvan
