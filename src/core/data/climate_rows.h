#pragma once

#include "data/input_data_set.h"

#include <string_view>
#include <vector>

namespace quilvan {

// The climate grid has one data row per day of a leap year.
inline constexpr int kClimateGridDayRows = 366;

// February's length on the second climate line as the grid takes it: from
// the twelve month lengths when the line gives them (ReadMonthLengths, as
// the engine reads the line); else, as the engine's standard calendar would
// have it, 28 or 29 when the line's second number is one of these; else 0.
int FebruaryLength(const InputDataSet& dataSet);
// The same for any block's month-length line.
int FebruaryLength(std::string_view monthLengths);

// The number of grid rows the fill writes: the days of the year the
// month-length line gives (365 or 366), or 337 + February's length; when the
// line tells neither, all the grid's 366 day rows, so that no day record the
// block holds is left out (the engine then takes its calendar from the
// count of records, or refuses the line).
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
