#pragma once

#include "data/climate_rows.h"
#include "kit/flow_window.h"
#include "pages/climate_grid_blocks.h"

#include <QColor>

#include <optional>
#include <vector>

class QComboBox;
class QFrame;
class QKeyEvent;
class QLineEdit;
class QMenu;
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
// A cell takes a number only. While the editor holds anything else its cell
// keeps the value it had, and leaving the editor (another cell, the keys,
// Multiply, Simulation, another year) is refused with a message naming the
// cell; the editor stays open with the text. A factor that is not a number,
// or a product beyond what the grid holds, multiplies nothing.
//
// A data set of several climate blocks gets a "Year" box beside the grid
// that chooses the block shown; edits, Multiply and Reset act on the block
// shown, and a block's rows are kept when another is chosen.
//
// "Import Station Data..." (also in the context menu) replaces every
// climate block by the years of a station table (StationImportWindow).
// "Model Options..." sets the optional processes of the data set's model
// section (ModelOptionsWindow).
//
// Ctrl+V, or Paste in the grid's context menu, pastes a block of cells
// copied from a spreadsheet (tab-separated rows, decimals as the locale
// writes them) at the selected cell; every cell is checked as the editor
// checks one, and one that is refused, or a block that does not fit, leaves
// every cell as it was and says which. Ctrl+C copies the selected block.
//
// Keys: the arrows move the current cell, F2 or Enter opens the editor over
// it, Enter in the editor closes it; Tab at the last cell (Shift+Tab at the
// first) and Ctrl+Tab anywhere leave the grid.
class ClimateGrid : public FlowWindow {
    Q_OBJECT
public:
    static constexpr int kRows = 2 + kClimateGridDayRows; // two title rows
    static constexpr int kColumns = 6;
    // The largest magnitude a cell takes: twelve digits before the point and
    // two after, which a double holds exactly enough to read back the same.
    static constexpr double kLargestCellValue = 999999999999.99;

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
    // How many cells of every block hold another value than the data set.
    int EditedCellCount() const;
    // The block shown, 0 for block 1; what the "Year" box chooses.
    int ShownBlock() const { return m_shownBlock; }
    void ShowBlock(int block);
    // Whether the editor may close: it is closed, or holds a number (or the
    // text it was placed with). Otherwise says so, naming the cell, and
    // leaves the editor open over its cell with its text.
    bool AcceptEditor();

    QTableWidget* Grid() const { return m_grid; }

    // The clipboard (climate_grid_paste.cpp). PasteText pastes text as if it
    // were on the clipboard and returns whether it was pasted.
    void CopyCells();
    void PasteCells();
    bool PasteText(const QString& text);
    QMenu* ContextMenu() const { return m_menu; }

    // "Import Station Data...": once the editor holds a number and the user
    // has agreed to lose any changed cells, asks the flow for the import.
    void ChooseStationImport();

signals:
    void SimulationChosen();
    void StationImportChosen();
    // "Model Options...": the processes of the data set's model section.
    void ModelOptionsChosen();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetCellText(int row, int column, const QString& text);
    std::vector<ClimateRow> ShownRows() const;
    void SetRows(const std::vector<ClimateRow>& rows, int count);
    void AddYearBox();
    void ChooseSimulation();
    void ShowHelp();
    void GridMouse(const QPoint& atInGrid);
    bool GridKey(const QKeyEvent& key);
    void LeaveGrid(bool forward);

    // The cell editor (climate_grid_editing.cpp).
    void EditorChanged(const QString& text);
    bool EditorTextTaken() const;
    // Hides the editor as the grid moves under it; one that holds no number
    // stays, and the refusal follows once the event that moved it is done.
    void HideEditor();
    void RefuseEditorText();
    void ReopenEditor();
    QString CellName(int row, int column) const;
    std::optional<double> Factor();

    void SetUpClipboard();
    bool ClipboardKey(const QKeyEvent& key);
    // The selected block, or the current cell, in the user's rows and columns.
    QRect SelectedBlock() const;

    Session& m_session;
    Dialogs& m_dialogs;
    QFrame* m_panel = nullptr;
    QTableWidget* m_grid = nullptr;
    QLineEdit* m_editor = nullptr;
    QLineEdit* m_factor = nullptr;
    QComboBox* m_year = nullptr;
    QMenu* m_menu = nullptr;
    int m_shownBlock = 0;
    ClimateGridBlocks m_blocks;
    // Set while the program itself moves the current cell (fill, multiply,
    // a refusal), which must not count as the user's doing.
    bool m_programMoving = false;
    // The cell the editor covers, the text it was placed with and the text
    // the cell keeps while the editor holds no number.
    int m_editRow = 0;
    int m_editColumn = 0;
    QString m_placedText;
    QString m_keptText;
    QColor m_editorText;
    bool m_refusalQueued = false;
};

} // namespace quilvan
