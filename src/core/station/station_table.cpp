/*
 * Turns the text of a daily station table into days in the data file's units, or into one Error at
 * the first fault met. ReadStationFile loads the bytes for ReadStationTable, which finds the
 * header through HeaderOf, the helper ReadStationHeader also uses, and then converts and checks
 * row by row. Each row is compared with the last day kept, so gaps are filled while reading and
 * the days stay consecutive. Partial years are judged after the last row, and the saturation note
 * and the monthly temperature ranges are worked out last, from the days that remain.
 */
#include "station/station_table.h"

#include "common/file_io.h"
#include "common/number_format.h"
#include "common/text.h"
#include "data/model_keys.h"
#include "weather/weather_generator.h"

#include <algorithm>
#include <cmath>

namespace quilvan {

namespace {

using Q = StationQuantity;
using std::chrono::sys_days;

// What a day of the data file may hold, as the engine reads it.
struct Bounds {
    double low;
    double high;
    // When set, low itself is refused: a vapour pressure must lie above 0, while a precipitation
    // of exactly 0 is accepted.
    bool lowOpen;
};

// The limits are in the data file's units, so a value must be converted before it is held against
// them.
Bounds BoundsOf(Q quantity)
{
    switch (quantity) {
    case Q::Precipitation:
        return {0, 100, false};
    case Q::Radiation:
        return {0, 1500, false};
    // The two share their numbers, though one is in mbar and the other in %; a new limit for one
    // needs a case of its own.
    case Q::VapourPressure:
    case Q::RelativeHumidity:
        return {0, 100, true};
    case Q::Wind:
        return {0, 60, false};
    // The temperatures take the return below the switch. The date shares that path only to
    // complete the switch, as the row loop passes over it before asking for bounds.
    case Q::Date:
    case Q::Temperature:
    case Q::TemperatureMin:
    case Q::TemperatureMax:
        break;
    }
    return {-60, 60, false};
}

// The value as the data file will hold it, three decimals: a vapour
// pressure of 0.0004 mbar is written as 0.000, which the engine refuses.
bool Within(double value, Bounds bounds)
{
    // An upper limit gains the same tolerance: 100.0004 is rounded to 100.000 and accepted,
    // 100.0006 becomes 100.001 and is refused. A NaN fails the comparisons and is refused too.
    const double written = std::round(value * 1000.0) / 1000.0;
    return (bounds.lowOpen ? written > bounds.low : written >= bounds.low) && written <= bounds.high;
}

// Three decimals, the precision at which Within judges a value, so a message doesn't show digits
// that played no part.
std::string Short(double value)
{
    return PlainNumberText(FormatFixed(value, 3));
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// Only lowOpen is taken from bounds. The limits come separately because the caller has converted
// them back to the column's own unit.
std::string RangeText(Bounds bounds, double low, double high, std::string_view unit)
{
    return (bounds.lowOpen ? "above " + Short(low) + " up to " : Short(low) + " to ") + Short(high) + " " +
           std::string(unit);
}

std::string ColumnText(const StationColumn& column)
{
    return "column " + Quoted(column.name);
}

// On entry at is the first line to look at; on success it is the line after the header, where
// ReadStationTable begins its rows.
std::expected<StationHeader, Error> HeaderOf(std::span<const std::string_view> lines, std::size_t& at,
                                             const std::string& file, const StationOptions& options)
{
    while (at < lines.size() && (TrimBlanks(lines[at]).empty() || TrimBlanks(lines[at]).starts_with('#')))
        ++at;
    if (at == lines.size())
        return std::unexpected(Error{file, 0, "holds no header line of column names"});
    StationHeader header;
    header.line = static_cast<int>(at) + 1;
    const std::string_view line = lines[at++];
    const auto refuse = [&](const std::string& problem) {
        return std::unexpected(Error{file, header.line, problem});
    };
    // A delimiter from the options is taken as given and wins over the detected one; '\0' is what
    // detection returns when no candidate stands outside quotes.
    header.delimiter = options.delimiter.value_or(DetectDelimiter(line));
    if (header.delimiter == '\0')
        return refuse("the header line " + Quoted(line) +
                      " holds no comma, semicolon or tab: a station table has a date column and five more");
    std::vector<std::string> cells;
    if (!SplitCells(line, header.delimiter, cells))
        return refuse("a quoted column name is not closed, or text follows its closing quote");
    // Counts the ignored columns as well. Every row is held to this count, which is what makes a
    // column's index valid in each accepted row.
    header.cells = static_cast<int>(cells.size());
    auto columns = FindStationColumns(cells);
    // The error from FindStationColumns carries no file or line, so only its text is kept and
    // refuse adds both.
    if (!columns)
        return refuse(columns.error().problem);
    header.columns = std::move(*columns);
    return header;
}

// The engine takes a vapour pressure above saturation at the mean
// temperature as saturated, with a warning each year; the import says once
// how often and why.
// The month's mean of Tmax - Tmin over the whole calendar years the table
// keeps, as the model section's temperature_range_C takes it.
std::expected<void, Error> AddTemperatureRange(StationTable& table, const std::string& file)
{
    // The limit, the name and the range text in the message all come from this key, so a changed
    // limit in the model needs no change here.
    const ModelKey& key = ModelKeyOf(ModelKeyId::TemperatureRange);
    std::array<double, 12> sum{};
    std::array<int, 12> days{};
    for (const StationDay& day : table.days) {
        // Months count from 1 in chrono, so January goes to index 0.
        const auto month = static_cast<std::size_t>(static_cast<unsigned>(day.date.month()) - 1);
        sum[month] += day.temperatureRange;
        ++days[month];
    }
    std::array<double, 12> range{};
    // The division is guarded for a month without days, though whole calendar years, which both
    // calls pass, hold every month. A mean of 11.2345 is kept as 11.23, and it is this rounded
    // value that is checked and stored.
    for (std::size_t m = 0; m < 12; ++m) {
        // Two decimals: the range is a monthly climate value, not a reading.
        range[m] = days[m] > 0 ? std::round(sum[m] / days[m] * 100.0) / 100.0 : 0.0;
        if (!key.Contains(range[m]))
            return std::unexpected(Error{file, 0,
                                         "the mean of Tmax - Tmin in " + std::string(ModelMonthName(m)) +
                                             " is " + Short(range[m]) + " degrees C, more than the model's " +
                                             std::string(key.name) + " takes (" + ModelRangeText(key) +
                                             "): are the columns' units right?"});
    }
    // Assigned only once all twelve months have passed, so a refused table has no half-filled
    // array.
    table.monthlyTemperatureRange = range;
    return {};
}

// Must run after partial years are left out, or the count would include days the table no longer
// holds. Filled days are counted like read ones.
void AddSaturationNote(StationTable& table, bool fromExtremes)
{
    // Both values are rounded to the three decimals of the data file, so the comparison uses the
    // numbers as they will be written.
    const auto written = [](double value) { return std::round(value * 1000.0) / 1000.0; };
    // The engine's own comparison, in kPa, so that the count is the one its
    // warnings add up to.
    const auto above = std::ranges::count_if(table.days, [&](const StationDay& day) {
        const double temperature = written(day.temperature);
        // The factor 0.1 turns mbar into kPa. At 20 degrees C the right side is about 2.338 kPa,
        // so 23.5 mbar is counted and 23.0 mbar is not. Temperatures were held to -60 or more,
        // which keeps the divisor above 0.
        return written(day.vapourPressure) * 0.1 >
               0.6108 * std::exp(17.27 * temperature / (temperature + 237.3));
    });
    if (above == 0)
        return;
    table.notes.push_back(
        "on " + std::to_string(above) + (above == 1 ? " day" : " days") +
        " the vapour pressure lies above saturation at the day's mean temperature; the engine takes it at "
        "saturation there" +
        (fromExtremes
             ? " (from a relative humidity, FAO-56 eq. 19 averages the saturation at the maximum and "
               "the minimum, which on humid days exceeds the saturation at the mean)"
             : ""));
}

} // namespace

// The height isn't checked here: below about 0.095 m the logarithm is no longer positive and the
// factor has no meaning. ReadStationTable therefore checks its range before calling.
double WindAtTwoMetresFactor(double height)
{
    if (height == 2.0)
        return 1.0;
    // For 10 m this is 4.87 / ln(672.58), about 0.748, so 5 m/s measured there counts as about
    // 3.74 m/s at 2 m.
    return 4.87 / std::log(67.8 * height - 5.42);
}

// The delimiter is the only option that matters here; the wind height and the gap length are not
// checked until the whole table is read.
std::expected<StationHeader, Error> ReadStationHeader(std::string_view text, const std::string& file,
                                                      const StationOptions& options)
{
    const auto lines = SplitLines(SkipByteOrderMark(text));
    std::size_t at = 0;
    return HeaderOf(lines, at, file, options);
}

std::expected<StationTable, Error> ReadStationTable(std::string_view text, const std::string& file,
                                                    const StationOptions& options)
{
    // Written as a negated "inside" test so that a NaN height, for which both comparisons are
    // false, is refused as well.
    if (!(options.windHeight >= kMinWindHeight && options.windHeight <= kMaxWindHeight))
        return std::unexpected(Error{file, 0,
                                     "the wind height " + Short(options.windHeight) + " m lies outside " +
                                         Short(kMinWindHeight) + " to " + Short(kMaxWindHeight) + " m"});
    if (options.fillGaps < 0)
        return std::unexpected(Error{file, 0, "the longest gap to fill is below 0 days"});
    const auto lines = SplitLines(SkipByteOrderMark(text));
    std::size_t at = 0;
    auto header = HeaderOf(lines, at, file, options);
    if (!header)
        return std::unexpected(header.error());
    StationTable table;
    // The header is moved into the table before the columns are looked up, because the pointers
    // below refer to columns stored there. It must not be moved or changed while they are in use.
    table.header = std::move(*header);
    const StationColumns& columns = table.header.columns;
    // FindStationColumns has refused a header that lacks a needed quantity. So the date is never
    // null, the relative humidity is not null when the vapour pressure is, and the minimum and
    // maximum are not null when the mean is.
    const StationColumn* dateColumn = columns.Find(Q::Date);
    const StationColumn* vapour = columns.Find(Q::VapourPressure);
    const StationColumn* humidity = columns.Find(Q::RelativeHumidity);
    const StationColumn* mean = columns.Find(Q::Temperature);
    const StationColumn* minimum = columns.Find(Q::TemperatureMin);
    const StationColumn* maximum = columns.Find(Q::TemperatureMax);
    const double windFactor = WindAtTwoMetresFactor(options.windHeight);

    // One day for each remaining line is enough unless gaps are filled, in which case the vector
    // may still grow.
    table.days.reserve(lines.size() - at);
    // Captured by reference in refuse, so it has to be set at the start of each row, before
    // anything there can fail.
    int lineNumber = 0;
    std::vector<std::string> cells;
    const auto refuse = [&](const std::string& problem) {
        return std::unexpected(Error{file, lineNumber, problem});
    };
    // The cell of column in the data file's unit, extra times (the wind's
    // height), inside what a day can hold.
    const auto read = [&](const StationColumn& column, double extra) -> std::expected<double, Error> {
        const std::string& cell = cells[static_cast<std::size_t>(column.index)];
        // Tested before the number, so that an empty cell or "n/a" is reported as missing and not
        // as bad text.
        if (IsMissingMark(cell))
            return refuse(ColumnText(column) + ": the value is missing (" +
                          (cell.empty() ? std::string("the cell is empty") : Quoted(cell)) + ")");
        const auto number = StationNumber(cell, options.decimalComma);
        if (!number) {
            std::string hint;
            if (!options.decimalComma && cell.find(',') != std::string::npos)
                hint = " (a decimal comma is read only with the decimal-comma option)";
            else if (options.decimalComma && cell.find('.') != std::string::npos)
                hint = " with a decimal comma (a point is no decimal mark then)";
            return refuse(ColumnText(column) + ": " + Quoted(cell) + " is no number" + hint);
        }
        const StationUnit& unit = column.unit;
        // The unit is converted first and the height factor applied to the result. A cell of 12.5
        // with a factor of 0.1, no offset and extra 1 becomes 1.25.
        const double value = (unit.factor * *number + unit.offset) * extra;
        const Bounds bounds = BoundsOf(unit.quantity);
        // The message undoes the conversion on the limits, so the user reads them in the column's
        // own unit and at the measured height. For a wind in m/s at 10 m the upper limit of 60 is
        // shown as 60 / 0.748, about 80.2 m/s.
        if (!Within(value, bounds))
            return refuse(ColumnText(column) + ": " + Quoted(cell) + " lies outside the possible " +
                          RangeText(bounds, (bounds.low / extra - unit.offset) / unit.factor,
                                    (bounds.high / extra - unit.offset) / unit.factor, unit.unit) +
                          (extra == 1.0 ? "" : " at " + Short(options.windHeight) + " m"));
        return value;
    };

    for (; at < lines.size(); ++at) {
        // Taken from the index of the line, so passed-over comments and empty lines count and the
        // number matches the user's editor.
        lineNumber = static_cast<int>(at) + 1;
        const std::string_view line = lines[at];
        if (TrimBlanks(line).empty() || TrimBlanks(line).starts_with('#'))
            continue;
        if (!SplitCells(line, table.header.delimiter, cells))
            return refuse("a quoted cell is not closed, or text follows its closing quote");
        // An unquoted decimal comma in a comma-cut table shows up here, as "12,5" makes two cells;
        // that is why the message names the delimiter.
        if (cells.size() != static_cast<std::size_t>(table.header.cells))
            return refuse("holds " + std::to_string(cells.size()) + " cells where the header (line " +
                          std::to_string(table.header.line) + ") has " + std::to_string(table.header.cells) +
                          " (cut at each " + std::string(DelimiterName(table.header.delimiter)) + ")");

        StationDay day;
        day.line = lineNumber;
        const std::string& dateCell = cells[static_cast<std::size_t>(dateColumn->index)];
        // Read ahead of the other columns, so a bad date is reported first wherever its column
        // stands.
        const auto date = ParseStationDate(dateCell, options.dateFormat);
        if (!date)
            return refuse(ColumnText(*dateColumn) + ": " + Quoted(dateCell) + " is no date in the form " +
                          std::string(DateFormatText(options.dateFormat)) +
                          (options.dateFormat == StationDateFormat::Iso
                               ? " (DD.MM.YYYY and MM/DD/YYYY are read with the date-format option)"
                               : ""));
        day.date = *date;

        // These hold columns that have no field of their own in StationDay. They stay 0 when the
        // table lacks the column, so the code below asks for the column before trusting them.
        double low = 0, high = 0, relative = 0;
        for (const StationColumn& column : columns.used) {
            // Each case but the date sets it, and the date goes on to the next column, so it is
            // never null at the store below.
            double* into = nullptr;
            double extra = 1.0;
            switch (column.unit.quantity) {
            case Q::Date:
                continue;
            case Q::Precipitation:
                into = &day.precipitation;
                break;
            case Q::Radiation:
                into = &day.radiation;
                break;
            case Q::VapourPressure:
                into = &day.vapourPressure;
                break;
            case Q::RelativeHumidity:
                into = &relative;
                break;
            case Q::Temperature:
                into = &day.temperature;
                break;
            case Q::TemperatureMin:
                into = &low;
                break;
            case Q::TemperatureMax:
                into = &high;
                break;
            case Q::Wind:
                into = &day.wind;
                // Only the wind depends on the height it was measured at; the other quantities
                // keep a factor of 1.
                extra = windFactor;
                break;
            }
            const auto value = read(column, extra);
            if (!value)
                return std::unexpected(value.error());
            *into = *value;
        }
        // Equal extremes are accepted and give a temperature range of 0.
        if (minimum && low > high)
            return refuse(
                ColumnText(*minimum) + ": " + Quoted(cells[static_cast<std::size_t>(minimum->index)]) +
                " lies above the maximum " + Quoted(cells[static_cast<std::size_t>(maximum->index)]) +
                " of " + ColumnText(*maximum));
        // A mean column keeps its own value; without one the midpoint stands in, so 10 and 20 give
        // 15.
        if (!mean)
            day.temperature = (low + high) / 2;
        // Stays 0 for a table without both columns, and AddTemperatureRange is then not called.
        if (minimum && maximum)
            day.temperatureRange = high - low;
        // A vapour pressure from the table is used as it stands; only without one is it worked out
        // from the relative humidity, which needs the temperatures set above.
        if (!vapour) {
            // FAO-56 eq. 19 with the extremes (the saturation pressure is
            // convex, so the mean's would be too low), eq. 11 for each.
            const double saturation =
                minimum
                    ? (SaturationVapourPressureMillibars(high) + SaturationVapourPressureMillibars(low)) / 2
                    : SaturationVapourPressureMillibars(day.temperature);
            // With extremes of 10 and 30 degrees C the saturation is about 27.4 mbar, so 50 %
            // gives about 13.7 mbar; the saturation at the mean of 20 would give about 11.7.
            day.vapourPressure = relative / 100 * saturation;
            // Humidity and temperature may each be possible and their result still not: 100 % at
            // 60 degrees C gives about 199 mbar, and 1 % at -60 is rounded to 0.000.
            if (!Within(day.vapourPressure, BoundsOf(Q::VapourPressure)))
                return refuse(ColumnText(*humidity) + ": " +
                              Quoted(cells[static_cast<std::size_t>(humidity->index)]) +
                              " gives a vapour pressure of " + Short(day.vapourPressure) +
                              " mbar at that temperature, outside the possible above 0 up to 100 mbar");
        }

        if (!table.days.empty()) {
            // The last day is always one read from a row, since the row's own day is added after
            // the days filled before it. The line number in the messages is therefore a real one.
            const StationDay& previous = table.days.back();
            // Counted in days and not by calendar fields, so month ends and leap years come out
            // right: from February 28 to March 1 is 1 in a common year and 2 in a leap year.
            const auto step = (sys_days(day.date) - sys_days(previous.date)).count();
            const auto previousText = [&] {
                return IsoDate(previous.date) + " of line " + std::to_string(previous.line);
            };
            if (step == 0)
                return refuse(ColumnText(*dateColumn) + ": " + Quoted(dateCell) + " repeats the date " +
                              previousText() + ": a duplicate date");
            if (step < 0)
                return refuse(ColumnText(*dateColumn) + ": " + Quoted(dateCell) + " comes before " +
                              previousText() + ": the rows must run day after day");
            // Rows on consecutive days give 0, and the filling loop below then does nothing.
            const int missing = static_cast<int>(step) - 1;
            if (missing > options.fillGaps) {
                const std::string first = IsoDate(sys_days(previous.date) + std::chrono::days(1));
                const std::string last = IsoDate(sys_days(day.date) - std::chrono::days(1));
                return refuse(
                    ColumnText(*dateColumn) + ": " + Quoted(dateCell) + " follows " + previousText() + ": " +
                    (missing == 1
                         ? "the day " + first + " is missing"
                         : std::to_string(missing) + " days are missing (" + first + " to " + last + ")") +
                    (options.fillGaps == 0
                         ? "; the fill-gaps option fills short gaps by interpolation"
                         : "; the fill-gaps option fills at most " + std::to_string(options.fillGaps) +
                               (options.fillGaps == 1 ? " day" : " days")));
            }
            // A copy, because push_back below may move the vector's storage and leave the
            // reference previous dangling.
            const StationDay before = previous;
            for (int k = 1; k <= missing; ++k) {
                // With two days missing between values of 3 and 6, t is 1/3 and then 2/3, which
                // gives 4 and 5.
                const double t = static_cast<double>(k) / (missing + 1);
                const auto between = [&](double StationDay::*value) {
                    return before.*value + (day.*value - before.*value) * t;
                };
                StationDay filled{sys_days(before.date) + std::chrono::days(k),
                                  between(&StationDay::precipitation),
                                  between(&StationDay::radiation),
                                  between(&StationDay::vapourPressure),
                                  between(&StationDay::temperature),
                                  between(&StationDay::wind),
                                  0,
                                  between(&StationDay::temperatureRange)};
                table.notes.push_back("filled the missing day " + IsoDate(filled.date) +
                                      " by linear interpolation between " + IsoDate(before.date) + " (line " +
                                      std::to_string(before.line) + ") and " + IsoDate(day.date) + " (line " +
                                      std::to_string(day.line) + ")");
                table.days.push_back(filled);
            }
        }
        table.days.push_back(day);
    }
    if (table.days.empty())
        return std::unexpected(Error{file, 0, "holds no rows below its header"});

    // The data file's years run from January 1; a year that begins or ends
    // inside the table would be padded by the engine with invented days.
    const auto firstDate = table.days.front().date;
    // Both dates are copies, since leaveOut erases days and would change what front and back give.
    const auto lastDate = table.days.back().date;
    // The days follow each other without a gap, so only the first and the last year can be
    // incomplete.
    const bool firstPartial =
        firstDate.month() != std::chrono::January || firstDate.day() != std::chrono::day(1);
    const bool lastPartial =
        lastDate.month() != std::chrono::December || lastDate.day() != std::chrono::day(31);
    const auto yearOf = [](std::chrono::year_month_day date) { return static_cast<int>(date.year()); };
    const auto daysIn = [](std::chrono::year year) { return year.is_leap() ? 366 : 365; };
    if (!options.dropPartialYears) {
        const std::string advice = " is not complete (a year of the data file runs from January 1 to "
                                   "December 31); the drop-partial-years option leaves it out";
        if (firstPartial)
            return std::unexpected(Error{file, table.days.front().line,
                                         "the table begins on " + IsoDate(firstDate) + ": the year " +
                                             std::to_string(yearOf(firstDate)) + advice});
        if (lastPartial)
            return std::unexpected(Error{file, table.days.back().line,
                                         "the table ends on " + IsoDate(lastDate) + ": the year " +
                                             std::to_string(yearOf(lastDate)) + advice});
        AddSaturationNote(table, !vapour && minimum);
        if (minimum && maximum)
            if (auto ranged = AddTemperatureRange(table, file); !ranged)
                return std::unexpected(ranged.error());
        return table;
    }
    const auto countOf = [&](int year) {
        return std::ranges::count_if(table.days, [&](const StationDay& d) { return yearOf(d.date) == year; });
    };
    // The note is made before the days are erased, as countOf looks at the table itself.
    const auto leaveOut = [&](int year, const std::string& held) {
        table.notes.push_back("left out " + std::to_string(year) + ", which the table holds " + held +
                              " only (" + std::to_string(countOf(year)) + " of " +
                              std::to_string(daysIn(std::chrono::year(year))) + " days)");
        std::erase_if(table.days, [&](const StationDay& d) { return yearOf(d.date) == year; });
    };
    // A table that begins and ends inside one year needs a single note; two calls would add a
    // second one that counts 0 days.
    if (firstPartial && lastPartial && yearOf(firstDate) == yearOf(lastDate))
        leaveOut(yearOf(firstDate), "from " + IsoDate(firstDate) + " to " + IsoDate(lastDate));
    else {
        // A table from 2001-03-01 to 2002-12-31 loses 2001, noted with 306 of 365 days, and keeps
        // 2002.
        if (firstPartial)
            leaveOut(yearOf(firstDate), "from " + IsoDate(firstDate));
        if (lastPartial)
            leaveOut(yearOf(lastDate), "up to " + IsoDate(lastDate));
    }
    // Reached when no full year lay between the ends, as with a table from March of one year to
    // October of the next.
    if (table.days.empty())
        return std::unexpected(Error{file, 0, "holds no complete calendar year"});
    AddSaturationNote(table, !vapour && minimum);
    if (minimum && maximum)
        if (auto ranged = AddTemperatureRange(table, file); !ranged)
            return std::unexpected(ranged.error());
    return table;
}

std::expected<StationTable, Error> ReadStationFile(const std::string& path, const StationOptions& options)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    // The path serves as the file name in the errors; a failure to read the file is passed on
    // unchanged above.
    return ReadStationTable(*bytes, path, options);
}

} // namespace quilvan
