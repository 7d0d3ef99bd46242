#pragma once

#include "data/input_data_set.h"

#include <optional>
#include <vector>

namespace quilvan {

// The climate blocks behind the grid, which shows one at a time: each
// block's rows as the data set holds them and, once the user has shown and
// left it, the rows the grid held then. Block 0 is the data set's first
// block, 1.. its further blocks. The rows shown are the caller's; every
// question that needs them takes the block shown and its rows.
class ClimateGridBlocks {
public:
    explicit ClimateGridBlocks(const InputDataSet& dataSet);

    int Count() const { return static_cast<int>(m_kept.size()); }
    // Forgets every kept row: each block shows as the data set holds it.
    void Reset();

    // A block's 366 rows as the data set holds them, and how many of them
    // the fill writes.
    std::vector<ClimateRow> FreshRows(int block) const;
    int FilledRowCount(int block) const;
    // What a block shows when it is chosen: its kept rows, else its fresh ones.
    std::vector<ClimateRow> RowsToShow(int block) const;
    void Keep(int block, std::vector<ClimateRow> rows);

    // Block 0's rows, for the writer's day lines.
    std::vector<ClimateRow> DayRows(int shown, const std::vector<ClimateRow>& shownRows) const;
    // Blocks 1..: the day lines of the rows of every block the user has
    // shown, the lines as read for the others.
    std::vector<ClimateBlockTexts> FurtherBlocks(int shown, const std::vector<ClimateRow>& shownRows) const;
    // How many cells of the rows hold another value than the data set (an
    // empty row beyond its days included): a number rewritten with two
    // decimals is the same value.
    int EditedCellCount(int shown, const std::vector<ClimateRow>& shownRows) const;

private:
    const std::vector<ClimateRow>* RowsOf(int block, int shown,
                                          const std::vector<ClimateRow>& shownRows) const;

    const InputDataSet& m_dataSet;
    std::vector<std::optional<std::vector<ClimateRow>>> m_kept;
};

} // namespace quilvan
