/*
 * Answers for a block come from up to three sources, tried in order: the caller's rows if the
 * block is on screen, the rows stored when it was left, and the data set itself. RowsOf makes that
 * choice for the day rows, the further blocks and the edit count. The data set is held by
 * reference and read at each call, so it must outlive this object.
 */
#include "pages/climate_grid_blocks.h"

#include "common/number_format.h"
#include "common/typed_number.h"
#include "data/climate_rows.h"
#include "data/data_file.h"

namespace quilvan {

namespace {

// Whether a cell holds what the data set holds there: the same text, or the
// same number written as the grid writes numbers.
bool SameCell(const std::string& fresh, const std::string& shown)
{
    if (fresh == shown)
        return true;
    // Both texts must parse for this to match: "3.5" and "3.50" both format as "3.50" and are
    // equal, while two different texts that are not numbers count as an edit.
    const auto before = TypedNumber(fresh);
    const auto now = TypedNumber(shown);
    return before && now && FormatTwoDecimals(*before) == FormatTwoDecimals(*now);
}

} // namespace

ClimateGridBlocks::ClimateGridBlocks(const InputDataSet& dataSet) : m_dataSet(dataSet)
{
    Reset();
}

void ClimateGridBlocks::Reset()
{
    // One slot per block, with block 0 first. Count() is this size, so a change in the number of
    // further blocks shows after the next Reset.
    m_kept.assign(1 + m_dataSet.FurtherClimateBlocks.size(), std::nullopt);
}

std::vector<ClimateRow> ClimateGridBlocks::FreshRows(int block) const
{
    if (block <= 0)
        return FreshClimateGridRows(m_dataSet);
    return FreshClimateGridRows(m_dataSet.FurtherClimateBlocks[static_cast<std::size_t>(block - 1)]);
}

int ClimateGridBlocks::FilledRowCount(int block) const
{
    if (block <= 0)
        return FilledClimateRowCount(m_dataSet);
    return FilledClimateRowCount(
        m_dataSet.FurtherClimateBlocks[static_cast<std::size_t>(block - 1)].MonthLengths);
}

std::vector<ClimateRow> ClimateGridBlocks::RowsToShow(int block) const
{
    const auto& kept = m_kept[static_cast<std::size_t>(block)];
    return kept ? *kept : FreshRows(block);
}

void ClimateGridBlocks::Keep(int block, std::vector<ClimateRow> rows)
{
    m_kept[static_cast<std::size_t>(block)] = std::move(rows);
}

const std::vector<ClimateRow>* ClimateGridBlocks::RowsOf(int block, int shown,
                                                         const std::vector<ClimateRow>& shownRows) const
{
    // The shown block is tested first because its stored rows, left from an earlier visit, may
    // lack the latest edits. The pointer returned refers to the caller's rows or to m_kept, so
    // Keep or Reset can invalidate it.
    if (block == shown)
        return &shownRows;
    const auto& kept = m_kept[static_cast<std::size_t>(block)];
    return kept ? &*kept : nullptr;
}

std::vector<ClimateRow> ClimateGridBlocks::DayRows(int shown, const std::vector<ClimateRow>& shownRows) const
{
    if (const auto* rows = RowsOf(0, shown, shownRows))
        return *rows;
    return FreshRows(0);
}

std::vector<ClimateBlockTexts>
ClimateGridBlocks::FurtherBlocks(int shown, const std::vector<ClimateRow>& shownRows) const
{
    // Works on a copy, so the data set keeps its lines as read; block b + 1 matches entry b.
    std::vector<ClimateBlockTexts> blocks = m_dataSet.FurtherClimateBlocks;
    for (std::size_t b = 0; b < blocks.size(); ++b)
        if (const auto* rows = RowsOf(static_cast<int>(b) + 1, shown, shownRows))
            blocks[b].DayLines = DayLinesOfRows(*rows);
    return blocks;
}

int ClimateGridBlocks::EditedCellCount(int shown, const std::vector<ClimateRow>& shownRows) const
{
    int edited = 0;
    for (int block = 0; block < Count(); ++block) {
        const auto* rows = RowsOf(block, shown, shownRows);
        // Without shown or stored rows a block has no edits to count.
        if (!rows)
            continue;
        const std::vector<ClimateRow> fresh = FreshRows(block);
        for (std::size_t r = 0; r < std::min(fresh.size(), rows->size()); ++r)
            for (std::size_t c = 0; c < fresh[r].size(); ++c)
                if (!SameCell(fresh[r][c], (*rows)[r][c]))
                    ++edited;
    }
    return edited;
}

} // namespace quilvan
