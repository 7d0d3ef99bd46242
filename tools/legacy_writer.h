#pragma once

// Writes data sets in the engine's older fixed layout (the legacy input
// files the converter reads). The layout is written here from its own rules,
// independently of the converter, so that files made with it can check that
// converter: the shipped samples and the several-year test files.

#include "data/input_data_set.h"

#include <array>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan::legacy {

enum class LineEnds { CrLf, Bare };

// How one weather quantity goes into the legacy file: its row label and the
// value in the legacy unit from the value in the data file's unit.
struct WeatherColumn {
    std::string_view label;
    double (*toLegacyUnit)(double);
    // Decimals in the legacy unit; enough that the converter's unit factor
    // brings the data file's two decimals back. A 6-character field that
    // cannot hold them gets as many as fit.
    int decimals;
};

struct LegacyFormat {
    LineEnds lineEnds;
    std::array<WeatherColumn, 5> weather;
};

// The weather in the data file's units, as the converter leaves them.
extern const LegacyFormat kDefaultUnitsBare;
// CR LF line ends, weather in inch, kJ/m2, pascal, farenheit and km/hour.
extern const LegacyFormat kOtherUnitsCrLf;
// CR LF line ends, weather in the data file's units.
extern const LegacyFormat kDefaultUnitsCrLf;

// One year of weather: the climate title, the month-length line and the day
// rows (label and five values) as a data file holds them.
struct WeatherBlock {
    std::string title;
    std::string monthLengthLine;
    std::vector<ClimateRow> dayRows;
};

// The first climate block of a data set read with ReadDataFile, which gave
// climateLines.
std::expected<WeatherBlock, std::string> FirstWeatherBlock(const InputDataSet& dataSet, int climateLines);

// The whole legacy file: parameters from dataSet, then the weather blocks
// (one block is written as a titled single block, several behind their
// count). The problem says what the layout cannot hold.
std::expected<std::string, std::string>
LegacyFile(const InputDataSet& dataSet, std::span<const WeatherBlock> blocks, const LegacyFormat& format);

} // namespace quilvan::legacy
