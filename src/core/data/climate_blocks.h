#pragma once

#include "data/input_data_set.h"

#include <span>
#include <string>
#include <vector>

namespace quilvan {

// One climate block as the engine and the windows take it: its title, its
// month-length line and its day records split into their six columns.
struct ClimateBlockRows {
    std::string title;
    std::string monthLengths;
    std::vector<ClimateRow> days;
};

// Every climate block of dataSet in file order: block 1 from ClimateLines and
// ClimateTable (climateLineCount lines, as ReadDataFile returned), blocks
// 2.. from FurtherClimateBlocks. Always at least one block.
std::vector<ClimateBlockRows> ClimateBlocks(const InputDataSet& dataSet, int climateLineCount);

// Day lines split as the reader splits block 1's (SplitClimateLine, six columns).
std::vector<ClimateRow> SplitDayLines(std::span<const std::string> dayLines);

// The day lines a further block stores for rows (the grid's rows of that
// block): empty rows left out, each other row as the writer writes a day row.
std::vector<std::string> DayLinesOfRows(std::span<const ClimateRow> rows);

} // namespace quilvan
