#pragma once

#include "common/error.h"
#include "station/station_columns.h"
#include "station/station_text.h"

#include <array>
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan {

// A daily station table: one header line of column names with their units
// (station_columns.h), one row a day, cells cut by a comma, semicolon or tab.
// Lines starting with # (a station's description above the header, say) and
// empty lines are passed over. The reader is the one door for the batch
// command and the windows alike: it reads everything first and refuses the
// whole table at its first fault, so a caller never writes half a data set.

struct StationOptions {
    std::optional<char> delimiter; // detected from the header line when not given
    bool decimalComma = false;     // "12,5"; a point is then refused
    StationDateFormat dateFormat = StationDateFormat::Iso;
    double windHeight = 2.0;       // metres above the ground of the wind column
    int fillGaps = 0;              // gaps of up to this many days are filled
    bool dropPartialYears = false; // else an incomplete first or last year is refused
};

// The wind heights a station table may give: the FAO-56 profile is made for
// a short crop and heights of a few metres to a few tens.
inline constexpr double kMinWindHeight = 0.5;
inline constexpr double kMaxWindHeight = 100.0;

// What a wind measured at height metres is multiplied by to give the wind at
// 2 m, by the log profile of FAO-56 (eq. 47): 4.87 / ln(67.8 z - 5.42).
// Exactly 1 at 2 m, where the fitted formula would give 1.0002 for a wind
// that is already the 2 m wind.
double WindAtTwoMetresFactor(double height);

// One day in the data file's units.
struct StationDay {
    std::chrono::year_month_day date;
    double precipitation = 0;    // cm
    double radiation = 0;        // langleys (cal cm-2) in the day
    double vapourPressure = 0;   // mbar
    double temperature = 0;      // degrees C, the day's mean
    double wind = 0;             // m/s at 2 m
    int line = 0;                // the table's line it came from; 0 for a filled day
    double temperatureRange = 0; // Tmax - Tmin in degrees C, when the table has both
};

// The header alone, for a window that shows what a table holds before it
// imports it.
struct StationHeader {
    char delimiter = ',';
    int line = 0;  // the header's line number
    int cells = 0; // its count of cells, which every row must have
    StationColumns columns;
};

// A table read: its columns, its days (whole calendar years, one day after
// another) and what the reader did beyond reading, one note each: a filled
// day, a year left out.
struct StationTable {
    StationHeader header;
    std::vector<StationDay> days;
    std::vector<std::string> notes;
    // With Tmax and Tmin: the mean of Tmax - Tmin over the days of each
    // calendar month, January to December, for the model section's
    // temperature_range_C (the day's temperature range of e_s and the
    // long-wave radiation).
    std::optional<std::array<double, 12>> monthlyTemperatureRange;
};

// The header line of text, its delimiter and its columns. Errors name file,
// the header's line and the problem.
std::expected<StationHeader, Error> ReadStationHeader(std::string_view text, const std::string& file,
                                                      const StationOptions& options);

// The whole table. Refused, with an Error naming file, the line, the column
// and the cell's text: a row whose cell count differs from the header's, a
// missing value, a text that is no number or no date in the chosen form, a
// value outside what a day can hold in the data file (precipitation 0 to
// 100 cm, radiation 0 to 1500 langleys, vapour pressure above 0 up to
// 100 mbar, relative humidity above 0 up to 100 %, temperatures -60 to
// 60 degrees C, wind 0 to 60 m/s at 2 m, each after conversion and rounding
// to the file's three decimals), a minimum temperature above the maximum, a
// duplicate date, a date that goes back, a gap longer than fillGaps days, an
// incomplete first or last year unless dropPartialYears, a month whose mean
// of Tmax - Tmin exceeds what temperature_range_C takes (40 degrees C). Also a wind height
// outside kMinWindHeight..kMaxWindHeight and a fill count below 0 (no line).
std::expected<StationTable, Error> ReadStationTable(std::string_view text, const std::string& file,
                                                    const StationOptions& options);

// The same for the file at path, named path in every message.
std::expected<StationTable, Error> ReadStationFile(const std::string& path, const StationOptions& options);

} // namespace quilvan
