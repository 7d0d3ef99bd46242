#pragma once

#include "data/climate_rows.h"
#include "kit/flow_window.h"

#include <optional>
#include <vector>

class QComboBox;
class QFrame;
class QLineEdit;
class QTableWidget;

namespace quilvan {

class Dialogs;
struct Session;

// frmClim: the daily climate records in a grid of 368 rows (two title rows
// and one row per day of a leap year) and 6 columns (the day label and five
// quantities). A floating box edits the current cell; a factor multiplies the
// selected block; Reset restores the records from the data set. The grid,
// not the data set, holds what the data file writer writes as day lines.
//
// Rows and columns are numbered as the user sees them: rows 0 and 1 are the
// titles, 2 to 367 the days; column 0 the day labels, 1 to 5 the quantities.
//
// A data set of several climate blocks gets a "Year" box beside the grid
// that chooses the block shown; edits, Multiply and Reset act on the block
// shown, and a block's rows are kept when another is chosen.
class ClimateGrid : public FlowWindow {
    Q_OBJECT
public:
    static constexpr int kRows = 2 + kClimateGridDayRows; // two title rows
    static constexpr int kColumns = 6;

    ClimateGrid(Session& session, Dialogs& dialogs);

    // Sets up and fills the grid; the first day's rainfall becomes current.
    void Load();
    void FillClimateGrid();
    void MultiplySelectedCells();
    void PlaceCellEditor();

    QString CellText(int row, int column) const;
    void SetCurrentCell(int row, int column);
    int CurrentRow() const;
    int CurrentColumn() const;
    // Block 1's day rows: the texts of rows 2 to 367, columns 0 to 5, as the
    // grid holds them for block 1 (shown now or kept from its last showing).
    std::vector<ClimateRow> DayRows() const;
    // Blocks 2..: the day lines of the grid's rows for every block the user
    // has shown, the lines as read for the others.
    std::vector<ClimateBlockTexts> FurtherBlocks() const;
    // The block shown, 0 for block 1; what the "Year" box chooses.
    int ShownBlock() const { return m_shownBlock; }
    void ShowBlock(int block);

    QTableWidget* Grid() const { return m_grid; }

signals:
    void SimulationChosen();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetCellText(int row, int column, const QString& text);
    std::vector<ClimateRow> ShownRows() const;
    void SetRows(const std::vector<ClimateRow>& rows, int count);
    void AddYearBox();
    void EditorChanged(const QString& text);
    void GridMouse(const QPoint& atInGrid);
    void ShowHelp();

    Session& m_session;
    Dialogs& m_dialogs;
    QFrame* m_panel = nullptr;
    QTableWidget* m_grid = nullptr;
    QLineEdit* m_editor = nullptr;
    QLineEdit* m_factor = nullptr;
    QComboBox* m_year = nullptr;
    int m_shownBlock = 0;
    // The grid's rows of each block the user has shown and left, by block.
    std::vector<std::optional<std::vector<ClimateRow>>> m_keptRows;
    // Set while the program itself moves the current cell (fill, multiply),
    // which must not count as the user's doing.
    bool m_programMoving = false;
};

} // namespace quilvan
