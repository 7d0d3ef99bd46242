#pragma once

#include "budget/budget_csv.h"
#include "budget/engine_output_entries.h"
#include "kit/flow_window.h"

#include <span>

class QComboBox;
class QLabel;
class QMenu;
class QTableWidget;

namespace quilvan {

class EngineOutputEntries;
struct Session;
class Dialogs;

// frmWater: the 17 budget quantities for the summary and the twelve months,
// the texts exactly as the engine wrote them. Choosing a row plots its
// quantity on the graph window; Restart writes table.dat and goes back to
// the start.
//
// The grid grdMonth is numbered as the user sees it: row 0 the titles, rows
// 1 to 17 the quantities; column 0 the row titles, column 1 the summary, 2 to
// 13 the months. The row titles and the summary stay put while the months
// scroll sideways. Its context menu copies the table for a spreadsheet or
// exports the budget as CSV.
//
// An engine output of several years gets a "Year" box beside the grid: one
// entry a year, by its label, and "All years", which shows one column a year
// of the annual values with their mean in the summary column.
//
// "Daily..." asks for the daily view of the run.
//
// A run that gave warnings gets a line under the buttons that says how many,
// with "Show Warnings..." to read them.
//
// A run whose data set switched on roots in every layer or a water table
// gets a note under the rest on what ROOT UPTAKE 2 and DRAINAGE then hold.
class WaterBudgetWindow : public FlowWindow {
    Q_OBJECT
public:
    WaterBudgetWindow(const Session& session, Dialogs& dialogs);

    void Load();
    QString CellText(int row, int column) const;
    // Shows year (0-based) or Session::kAllYears, as the "Year" box does.
    void ShowYear(int year);
    int ShownYear() const { return m_shownYear; }
    // The month columns' table, which scrolls sideways.
    QTableWidget* MonthTable() const { return m_months; }
    QTableWidget* FixedTable() const { return m_fixed; }

    // The menu a right click brings up.
    QMenu* ContextMenu() const { return m_menu; }
    // Puts the table as it is shown, titles included, on the clipboard as
    // tab-separated text.
    void CopyTable();
    // Asks for a file and writes the budget there as CSV, as the window shows
    // it: the year shown, or every year's annual values with their mean.
    void ExportCsv();
    // Tells of the engine's warnings on the run of these results, all of them
    // in the details.
    void ShowWarnings();

signals:
    void GraphChosen();
    void DailyChosen();
    // A row (1..17, 0 the title row) was chosen; the flow plots its quantity.
    void RowChosen(int row);
    void RestartConfirmed();
    // The user chose another year (0-based) or Session::kAllYears.
    void YearChosen(int year);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void AskRestart();
    void AddYearBox();
    void AddWarningsLine();
    // The note of the run's model section under the rest, from top (twips);
    // returns the height it takes.
    int AddModelNote(int top);
    void ShowEntries(const EngineOutputEntries& entries);
    void ShowAllYears();
    // The cells an export writes: the table as it is shown.
    TextRows ShownCells() const;

    const Session& m_session;
    Dialogs& m_dialogs;
    QTableWidget* m_fixed = nullptr;
    QLabel* m_unit = nullptr; // in the corner cell
    QTableWidget* m_months = nullptr;
    QComboBox* m_year = nullptr;
    int m_shownYear = 0;
    QMenu* m_menu = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace quilvan
