/*
 * Decides how many day rows of a fresh climate grid are filled and fills them from a data set or
 * from a further block. The month-length line settles the count: FebruaryLength feeds
 * FilledClimateRowCount, which in turn bounds both forms of FreshClimateGridRows. The result has
 * kClimateGridDayRows rows whatever the count.
 */
#include "data/climate_rows.h"

#include "common/number_format.h"
#include "data/data_file.h"
#include "data/month_lengths.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace quilvan {

int FebruaryLength(const InputDataSet& dataSet)
{
    return FebruaryLength(dataSet.ClimateLines[1]);
}

int FebruaryLength(std::string_view line)
{
    if (const auto lengths = ReadMonthLengths(line))
        return lengths->days[1];
    // A line cut short ("31 28 31 30") still says which February it meant.
    const auto items = MonthLengthItems(line);
    const auto second = items.size() >= 2 ? ReadDecimalNumber(items[1]) : std::nullopt;
    // Decimals are cut, so 28.25 counts as 28, while 30 gives 0, which tells FilledClimateRowCount
    // that February is unknown.
    return second && (std::trunc(*second) == 28 || std::trunc(*second) == 29) ? static_cast<int>(*second) : 0;
}

int FilledClimateRowCount(const InputDataSet& dataSet)
{
    return FilledClimateRowCount(dataSet.ClimateLines[1]);
}

int FilledClimateRowCount(std::string_view monthLengths)
{
    if (const auto lengths = ReadMonthLengths(monthLengths))
        return std::min(lengths->YearLength(), kClimateGridDayRows);
    const int february = FebruaryLength(monthLengths);
    // 337 is the days of the other eleven months, 365 - 28; a February of 29 thus gives 366.
    return february > 0 ? std::min(337 + february, kClimateGridDayRows) : kClimateGridDayRows;
}

std::vector<ClimateRow> FreshClimateGridRows(const InputDataSet& dataSet)
{
    std::vector<ClimateRow> rows(kClimateGridDayRows);
    const int filled = FilledClimateRowCount(dataSet);
    for (int k = 1; k <= filled; ++k)
        rows[static_cast<std::size_t>(k - 1)] = dataSet.ClimateTable[static_cast<std::size_t>(k - 1)];
    return rows;
}

} // namespace quilvan

namespace quilvan {

std::vector<ClimateRow> FreshClimateGridRows(const ClimateBlockTexts& block)
{
    std::vector<ClimateRow> rows(kClimateGridDayRows);
    // first(filled) needs a count no larger than the span, so a block with fewer day lines lowers
    // it.
    const auto filled =
        std::min(static_cast<std::size_t>(FilledClimateRowCount(block.MonthLengths)), block.DayLines.size());
    const auto days = SplitDayLines(std::span(block.DayLines).first(filled));
    std::copy(days.begin(), days.end(), rows.begin());
    return rows;
}

} // namespace quilvan
