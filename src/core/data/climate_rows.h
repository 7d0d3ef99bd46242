#pragma once

#include "data/input_data_set.h"

#include <string_view>
#include <vector>

namespace quilvan {

// The climate grid has one data row per day of a leap year.
inline constexpr int kClimateGridDayRows = 366;

// February's length as the climate grid reads it: the number at the start of
// characters 3 to 5 of the second climate line, rounded to a whole number
// (halves to even); 0 when the line is shorter or holds no number there.
int FebruaryLength(const InputDataSet& dataSet);
// The same for any block's month-length line.
int FebruaryLength(std::string_view monthLengths);

// The number of grid rows the fill writes: 337 + February's length, limited
// to the grid's 366 day rows (and to none when that sum is below 1).
int FilledClimateRowCount(const InputDataSet& dataSet);
int FilledClimateRowCount(std::string_view monthLengths);

// The 366 day rows of a freshly filled climate grid: row k (1-based) holds
// climate line k + 2 split into its six texts for k up to
// FilledClimateRowCount, and six empty texts below.
std::vector<ClimateRow> FreshClimateGridRows(const InputDataSet& dataSet);

// The same for a further climate block: row k holds its day line k split, for
// k up to the block's own FilledClimateRowCount and its count of day lines.
std::vector<ClimateRow> FreshClimateGridRows(const ClimateBlockTexts& block);

} // namespace quilvan
