#pragma once

#include "kit/flow_window.h"

class QLabel;
class QTableWidget;

namespace quilvan {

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
// scroll sideways.
class WaterBudgetWindow : public FlowWindow {
    Q_OBJECT
public:
    WaterBudgetWindow(const Session& session, Dialogs& dialogs);

    void Load();
    QString CellText(int row, int column) const;
    // The month columns' table, which scrolls sideways.
    QTableWidget* MonthTable() const { return m_months; }
    QTableWidget* FixedTable() const { return m_fixed; }

signals:
    void GraphChosen();
    // A row (1..17, 0 the title row) was chosen; the flow plots its quantity.
    void RowChosen(int row);
    void RestartConfirmed();

private:
    void AskRestart();

    const Session& m_session;
    Dialogs& m_dialogs;
    QTableWidget* m_fixed = nullptr;
    QLabel* m_unit = nullptr; // in the corner cell
    QTableWidget* m_months = nullptr;
};

} // namespace quilvan
