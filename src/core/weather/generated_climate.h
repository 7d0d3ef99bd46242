#pragma once

#include "data/input_data_set.h"
#include "weather/weather_generator.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan {

// A generated year as the climate section of a data file: the two climate
// lines and one day row per day, each row as the climate grid holds it (day
// label and five values with two decimals), ready for WriteDataFile.
struct GeneratedClimate {
    std::string title;
    std::string monthLengthLine;
    std::vector<ClimateRow> dayRows;
};

// The climate title: the year first (the engine takes the first four-digit
// year in the title for its month labels), then the statistics file's name
// and the seed, so the title says how to make the same year again.
std::string GeneratedClimateTitle(std::string_view statisticsName, int year, std::uint64_t seed);

// The month-length line as the legacy converter writes it: the first length
// plain, the other eleven and the start month each right-aligned in three
// characters ("31 28 31 30 31 30 31 31 30 31 30 31  1").
std::string MonthLengthLine(const std::array<int, 12>& lengths, int startMonth);

// Day rows: the label ("Jan:1", "Feb:29"; the converter's label without its
// padding blank, which the reader drops anyway), then rainfall, radiation,
// vapour pressure, temperature and wind with two decimals.
std::vector<ClimateRow> WeatherDayRows(const std::vector<DailyWeather>& days);

// The whole section for a year that starts in January.
GeneratedClimate MakeGeneratedClimate(std::string_view statisticsName, int year, std::uint64_t seed,
                                      const std::vector<DailyWeather>& days);

} // namespace quilvan
