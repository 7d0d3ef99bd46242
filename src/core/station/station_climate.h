#pragma once

#include "common/error.h"
#include "data/data_file.h"
#include "data/input_data_set.h"
#include "station/station_table.h"

#include <array>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan {

// "1985 daily weather of the station table lindenhof.csv": the year first,
// since the engine takes the first four-digit year of a title for its
// month labels.
std::string StationClimateTitle(int year, std::string_view stationName);

// The days of a table as climate blocks, one a calendar year in the table's
// order: the title, the month-length line of that year (February 29 days in
// a leap year) and a day row per day, labelled as the data file labels days
// ("Jan:1", "Feb:29"), its five values with the file's three decimals.
// stationName is what the titles call the table (a file name, not a path,
// so that the data file does not depend on where it was made).
std::vector<ClimateBlockRows> StationClimateBlocks(const StationTable& table, std::string_view stationName);

// The climate section of a data set, as a window fills its grid from it and
// WriteDataFile writes it: the count of block 1's climate lines (title,
// month-length line and its days) and block 1's day rows.
struct StationClimate {
    int climateLineCount = 0;
    std::vector<ClimateRow> firstBlockRows;
};

// Replaces the whole climate section of dataSet by blocks: block 1 in
// ClimateLines and ClimateTable (lines beyond it emptied), the others in
// FurtherClimateBlocks; every parameter stays. Refused, and dataSet left as
// it was, for no block or more than kMaxClimateBlocks blocks.
std::expected<StationClimate, Error> ApplyClimateBlocks(InputDataSet& dataSet,
                                                        std::span<const ClimateBlockRows> blocks);

// Sets the model section's temperature_range_C of dataSet to a table's
// monthlyTemperatureRange (a data set without a section gains one); the
// section's other lines stay.
void ApplyTemperatureRange(InputDataSet& dataSet, const std::array<double, 12>& range);
// What the import tells of it: "the day's temperature range ... = 8.1 9.3 ...".
std::string TemperatureRangeNote(const std::array<double, 12>& range);

} // namespace quilvan
