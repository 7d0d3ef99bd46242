/*
 * Converts climate blocks between the texts a data set stores and rows of six columns, for reading
 * through ClimateBlocks and SplitDayLines and for storing through DayLinesOfRows.
 */
#include "data/climate_blocks.h"

#include "common/text.h"
#include "data/value_line.h"

#include <algorithm>

namespace quilvan {

std::vector<ClimateBlockRows> ClimateBlocks(const InputDataSet& dataSet, int climateLineCount)
{
    std::vector<ClimateBlockRows> blocks;
    // Clamping bounds the loop below: k runs up to kLastDayLine at most, and a negative count
    // leaves the first block with an empty title and no days.
    const int lineCount = std::clamp(climateLineCount, 0, kLastDayLine);
    ClimateBlockRows first;
    first.title = lineCount >= 1 ? dataSet.ClimateLines[0] : std::string();
    first.monthLengths = lineCount >= 2 ? dataSet.ClimateLines[1] : std::string();
    for (int k = kFirstDayLine; k <= lineCount; ++k)
        first.days.push_back(dataSet.ClimateTable[static_cast<std::size_t>(k - kFirstDayLine)]);
    blocks.push_back(std::move(first));
    for (const auto& block : dataSet.FurtherClimateBlocks)
        blocks.push_back({block.Title, block.MonthLengths, SplitDayLines(block.DayLines)});
    return blocks;
}

std::vector<ClimateRow> SplitDayLines(std::span<const std::string> dayLines)
{
    std::vector<ClimateRow> rows;
    rows.reserve(dayLines.size());
    for (const auto& line : dayLines) {
        const auto fields = SplitClimateLine(line, kClimateColumns);
        ClimateRow& row = rows.emplace_back();
        std::copy(fields.begin(), fields.end(), row.begin());
    }
    return rows;
}

std::vector<std::string> DayLinesOfRows(std::span<const ClimateRow> rows)
{
    std::vector<std::string> lines;
    // Dropped rows leave no gap, so the lines after one move up and a line's index need not be its
    // row's.
    for (const auto& row : rows)
        if (!std::ranges::all_of(row, IsEmptyItem))
            lines.push_back(std::string(TrimBlanks(FormatDayRow(row))));
    return lines;
}

} // namespace quilvan
