#include "data/climate_rows.h"

#include "common/leading_number.h"
#include "data/data_file.h"

#include <algorithm>
#include <string_view>

namespace quilvan {

int FebruaryLength(const InputDataSet& dataSet)
{
    return FebruaryLength(dataSet.ClimateLines[1]);
}

int FebruaryLength(std::string_view line)
{
    const std::string_view characters = line.size() > 2 ? line.substr(2, 3) : std::string_view();
    return ToWholeCount(LeadingNumber(characters)).value;
}

int FilledClimateRowCount(const InputDataSet& dataSet)
{
    return FilledClimateRowCount(dataSet.ClimateLines[1]);
}

int FilledClimateRowCount(std::string_view monthLengths)
{
    return std::clamp(337 + FebruaryLength(monthLengths), 0, kClimateGridDayRows);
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
    const auto filled =
        std::min(static_cast<std::size_t>(FilledClimateRowCount(block.MonthLengths)), block.DayLines.size());
    const auto days = SplitDayLines(std::span(block.DayLines).first(filled));
    std::copy(days.begin(), days.end(), rows.begin());
    return rows;
}

} // namespace quilvan
