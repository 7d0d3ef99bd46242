/*
 * Builds fresh climate grid rows from a data set: the length of February, read from the third to
 * fifth characters of the second climate line, decides how many leading table rows are copied, and
 * the rest stay blank.
 */
#include "data/climate_rows.h"

#include "common/leading_number.h"

#include <algorithm>
#include <string_view>

namespace quilvan {

int FebruaryLength(const InputDataSet& dataSet)
{
    const std::string_view line = dataSet.ClimateLines[1];
    const std::string_view characters = line.size() > 2 ? line.substr(2, 3) : std::string_view();
    return ToWholeCount(LeadingNumber(characters)).value;
}

int FilledClimateRowCount(const InputDataSet& dataSet)
{
    // 337 counts the days outside February, so 28 gives 365 rows; the clamp keeps a misread length
    // inside the grid.
    return std::clamp(337 + FebruaryLength(dataSet), 0, kClimateGridDayRows);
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
