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

// Units a box does not list but a typed text (or the batch tool) may name
// take positions from here on, clear of every box's entries: mm, MJ/m2, kPa
// and kelvin.
inline constexpr int kTypedOnlyEntry = 100;

// The entry a unit typed into a box (or given to the batch tool) names: an
// entry's own word or one of the standard spellings of its unit (celsius,
// fahrenheit, millibar, mbar, hPa, Pa, in, mph, km/h, ...) or of a unit the
// box does not list (mm, MJ/m2, kPa, kelvin), ignoring blanks around it and
// case, except where case tells prefixes apart (mm, mbar, mb, MJ/m2); an
// empty text is the first entry. None for a word that names no unit:
// converting it as the first entry would leave the weather unconverted
// without a word. entries is one of the five lists below.
std::optional<int> UnitEntryNamed(std::span<const std::string_view> entries, std::string_view typed);
// The entries for a message: "cm, inch".
std::string UnitEntryList(std::span<const std::string_view> entries);
// Every spelling UnitEntryNamed takes for the box of entries, for a message:
// "cm, centimetre, centimeter, inch, in, inches, mm, millimetre, millimeter
// (case ignored but in mm)".
std::string AcceptedUnitSpellings(std::span<const std::string_view> entries);

// The five quantities of a day, in the order read and written.
enum class WeatherQuantity { Precipitation, SolarRadiation, VapourPressure, AirTemperature, WindSpeed };
inline constexpr int kWeatherQuantityCount = 5;

// The value x read, in the unit of the selected entry, converted to the
// system's unit: inch x 2.54, kJ/m2 x (1 / 41.84), pascal x 0.01,
// (5 / 9) x (farenheit - 32), ml/hour x 0.447, km/hour x 0.2778; and for the
// typed-only units mm x 0.1, MJ/m2 x (1000 / 41.84), kPa x 10,
// kelvin - 273.15.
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
