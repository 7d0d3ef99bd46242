// The climate grid's cells: the texts of a block in and out, and the current
// cell. A year's rows go in all at once.
#include "kit/qt_text.h"
#include "kit/screen_helpers.h"
#include "pages/climate_grid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

namespace quilvan {

namespace {

constexpr int kFirstDayRow = 2;

} // namespace

void ClimateGrid::ShowBlock(int block)
{
    if (block < 0 || block >= m_blocks.Count() || block == m_shownBlock || !AcceptEditor()) {
        if (m_year)
            m_year->setCurrentIndex(m_shownBlock);
        return;
    }
    m_editor->hide();
    BeginBusy();
    m_blocks.Keep(m_shownBlock, ShownRows());
    m_shownBlock = block;
    SetRows(m_blocks.RowsToShow(block), kClimateGridDayRows);
    EndBusy();
    if (m_year)
        m_year->setCurrentIndex(block);
    m_grid->clearSelection();
    SetCurrentCell(kFirstDayRow, 1);
    m_grid->scrollToTop();
}

void ClimateGrid::SetRows(const std::vector<ClimateRow>& rows, int count)
{
    // A year's cells go in as one change: told cell by cell, the view and the
    // day labels' header would each redo their work two thousand times.
    {
        const QSignalBlocker quiet(m_grid->model());
        for (int k = 1; k <= count && k <= static_cast<int>(rows.size()); ++k)
            for (int c = 0; c < kColumns; ++c)
                SetCellText(k + 1, c,
                            ToQt(rows[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(c)]));
    }
    m_grid->viewport()->update();
    m_grid->verticalHeader()->viewport()->update();
}

void ClimateGrid::FillClimateGrid()
{
    // The editor would show the old value over the restored cell; what it
    // holds is thrown away with every other edit.
    m_editor->hide();
    BeginBusy();
    // Rows below the filled ones keep what they hold, edits included.
    SetRows(m_blocks.FreshRows(m_shownBlock), m_blocks.FilledRowCount(m_shownBlock));
    EndBusy();
}

QString ClimateGrid::CellText(int row, int column) const
{
    if (row < kFirstDayRow || row >= kRows || column < 0 || column >= kColumns)
        return row >= 0 && row < kFirstDayRow && column > 0 && column < kColumns
                   ? m_grid->horizontalHeaderItem(column - 1)->text().section(QLatin1Char('\n'), row, row)
                   : QString();
    if (column == 0)
        return m_grid->verticalHeaderItem(row - kFirstDayRow)->text();
    return m_grid->item(row - kFirstDayRow, column - 1)->text();
}

void ClimateGrid::SetCellText(int row, int column, const QString& text)
{
    if (row < kFirstDayRow || row >= kRows || column < 0 || column >= kColumns)
        return;
    if (column == 0)
        m_grid->verticalHeaderItem(row - kFirstDayRow)->setText(text);
    else
        m_grid->item(row - kFirstDayRow, column - 1)->setText(text);
}

void ClimateGrid::SetCurrentCell(int row, int column)
{
    if (row < kFirstDayRow || row >= kRows || column < 1 || column >= kColumns)
        return;
    const bool wasMoving = m_programMoving;
    m_programMoving = true;
    m_grid->setCurrentCell(row - kFirstDayRow, column - 1, QItemSelectionModel::NoUpdate);
    m_programMoving = wasMoving;
}

int ClimateGrid::CurrentRow() const
{
    const int row = m_grid->currentRow();
    return row < 0 ? 0 : row + kFirstDayRow;
}

int ClimateGrid::CurrentColumn() const
{
    const int column = m_grid->currentColumn();
    return column < 0 ? 0 : column + 1;
}

std::vector<ClimateRow> ClimateGrid::DayRows() const
{
    return m_blocks.DayRows(m_shownBlock, ShownRows());
}

std::vector<ClimateBlockTexts> ClimateGrid::FurtherBlocks() const
{
    return m_blocks.FurtherBlocks(m_shownBlock, ShownRows());
}

int ClimateGrid::EditedCellCount() const
{
    return m_blocks.EditedCellCount(m_shownBlock, ShownRows());
}

std::vector<ClimateRow> ClimateGrid::ShownRows() const
{
    std::vector<ClimateRow> rows(kRows - kFirstDayRow);
    for (int r = kFirstDayRow; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            rows[static_cast<std::size_t>(r - kFirstDayRow)][static_cast<std::size_t>(c)] =
                FromQt(CellText(r, c));
    return rows;
}

} // namespace quilvan
