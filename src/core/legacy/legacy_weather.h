#pragma once

#include "common/error.h"
#include "legacy/conversion_progress.h"
#include "legacy/legacy_input.h"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quilvan {

// The unit of each weather quantity in the legacy file, as the position of
// the entry selected in the matching box of the conversion dialog. Entry 0 is
// the system's own unit; kNoUnitEntry (the user typed instead of picking) and
// any position without a conversion leave the quantity as read.
inline constexpr int kNoUnitEntry = -1;
struct WeatherUnits {
    int precipitation = 0;
    int solarRadiation = 0;
    int vapourPressure = 0;
    int airTemperature = 0;
    int windSpeed = 0;
};

// The list entries of the five unit boxes, in order, spelled as shown.
inline constexpr std::array<std::string_view, 2> kPrecipitationUnitEntries = {"cm", "inch"};
inline constexpr std::array<std::string_view, 2> kSolarRadiationUnitEntries = {"langley", "kJ/m2"};
inline constexpr std::array<std::string_view, 2> kVapourPressureUnitEntries = {"milibar", "pascal"};
inline constexpr std::array<std::string_view, 2> kAirTemperatureUnitEntries = {"celcius", "farenheit"};
inline constexpr std::array<std::string_view, 3> kWindSpeedUnitEntries = {"m/s", "ml/hour", "km/hour"};

// The entry a unit typed into a box (or given to the batch tool) names: the
// same word, ignoring case and blanks around it; an empty text is the first
// entry. None for a word that names no entry: converting it as the first
// entry would leave the weather unconverted without a word.
std::optional<int> UnitEntryNamed(std::span<const std::string_view> entries, std::string_view typed);
// The entries for a message: "cm, inch".
std::string UnitEntryList(std::span<const std::string_view> entries);

// The five quantities of a day, in the order read and written.
enum class WeatherQuantity { Precipitation, SolarRadiation, VapourPressure, AirTemperature, WindSpeed };
inline constexpr int kWeatherQuantityCount = 5;

// The value x read, in the unit of the selected entry, converted to the
// system's unit: inch x 2.54, kJ/m2 x (1 / 41.84), pascal x 0.01,
// (5 / 9) x (farenheit - 32), ml/hour x 0.447, km/hour x 0.2778.
double ToDefaultUnit(WeatherQuantity quantity, int entry, double x);

// One year of daily weather: tables indexed [day 0..31][month 0..12], of
// which days 1..DaysInMonth[m] of months 1..12 are used.
inline constexpr int kMaxMonthLength = 31;
using WeatherTable = std::array<std::array<double, 13>, kMaxMonthLength + 1>;
struct WeatherBlock {
    std::array<std::int16_t, 13> DaysInMonth{}; // months 1..12
    std::int16_t StartMonth = 0;                // the calendar month the block's twelve months begin with
    std::array<WeatherTable, kWeatherQuantityCount> tables{};
};

// Converts the weather part that follows the misc block: a block count and
// that many titled blocks, or the title of one block. Appends the climate
// section to output. A number of three or more characters there (CrLf only;
// Bare takes it as a title) is refused: the count has two characters at
// most. Other errors as ConvertWeatherBlock.
std::expected<void, Error> ConvertWeatherPart(LegacyInput& input, std::string& output, LineEndStyle style,
                                              const WeatherUnits& units, ConversionProgress& progress);

// Reads one block whole (header and five tables of 36 lines), converts its
// units and appends the month-length line and one record per day, reporting
// 45 to 65 while reading and 70 to 94 while writing. Refuses, with an Error
// naming the input file and line, a month length outside 0..31, a start month
// outside 1..12, input that ends too soon, and a value whose conversion
// overflows.
std::expected<void, Error> ConvertWeatherBlock(LegacyInput& input, std::string& output, LineEndStyle style,
                                               const WeatherUnits& units, ConversionProgress& progress);

} // namespace quilvan
