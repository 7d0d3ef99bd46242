/*
 * Turns one block of climate records into a complete year of daily weather. ReadClimate first
 * settles the calendar, because the year's length sizes every column, then compares the record
 * count with it. ReadColumn parses each column into optional values, leaving unusable ones empty,
 * and FillGaps closes the holes in all but rain. Columns with no valid value at all fall back to
 * substitutes, except temperature, without which the read fails. Problems go to the FieldReader;
 * an empty result means that it holds a failure.
 */
#include "input/climate_input.h"

#include "processes/air_properties.h"

#include "common/text.h"
#include "data/data_file.h"
#include "data/month_lengths.h"

#include <algorithm>
#include <cmath>

namespace quilvan {

namespace {

// Fills the gaps of a column by linear interpolation between the nearest
// valid days, and copies the nearest valid value at the ends of the year.
void FillGaps(std::vector<std::optional<double>>& column)
{
    const int count = static_cast<int>(column.size());
    // Index of the last day that held a value of its own; -1 until one is found.
    int previous = -1;
    for (int k = 0; k < count; ++k) {
        if (column[static_cast<std::size_t>(k)]) {
            previous = k;
            continue;
        }
        // The gap runs from k up to but not including next, which is the following valid day or
        // count when none is left.
        int next = k + 1;
        while (next < count && !column[static_cast<std::size_t>(next)])
            ++next;
        // A wholly empty column comes back unchanged, so the caller must still expect empty values
        // after this call.
        if (previous < 0 && next >= count)
            return; // no valid value at all
        for (int gap = k; gap < next; ++gap) {
            double value;
            if (previous < 0)
                value = *column[static_cast<std::size_t>(next)];
            else if (next >= count)
                value = *column[static_cast<std::size_t>(previous)];
            else {
                const double a = *column[static_cast<std::size_t>(previous)];
                const double b = *column[static_cast<std::size_t>(next)];
                // Weighted by the distance from the day before the gap: with 10 on day index 2 and
                // 16 on index 5, index 3 gets 10 + 6 * 1 / 3 = 12 and index 4 gets 14.
                value = a + (b - a) * (gap - previous) / static_cast<double>(next - previous);
            }
            column[static_cast<std::size_t>(gap)] = value;
        }
        // The loop's own increment then lands on next, a valid day that becomes previous. Filled
        // values are thus not used as ends of a later interpolation.
        k = next - 1;
    }
}

struct ColumnSpec {
    const char* name;
    // Also the index into a record's row, whose item 0 is the label that the warning quotes.
    int column; // in the climate table, 1..5
    Range range;
    int code;
};

// Reads one climate column of the given records; values missing or out of
// range become empty, and one warning tells how many and where the first was.
std::vector<std::optional<double>> ReadColumn(FieldReader& reader, const std::vector<ClimateRow>& rows,
                                              int records, int yearLength, const ColumnSpec& climateColumn,
                                              const char* action)
{
    // Sized by the year and not by the records, so days beyond the last record start out empty and
    // are filled like any other gap.
    std::vector<std::optional<double>> column(static_cast<std::size_t>(yearLength));
    int bad = 0;
    std::string first;
    // Surplus records are not even parsed, so bad values in them raise no column warning.
    for (int r = 0; r < std::min(records, yearLength); ++r) {
        const auto& row = rows[static_cast<std::size_t>(r)];
        const std::string& text = row[static_cast<std::size_t>(climateColumn.column)];
        const auto value = StrictNumber(text);
        if (value && climateColumn.range.Contains(*value)) {
            column[static_cast<std::size_t>(r)] = *value;
            continue;
        }
        // The count rises with each bad value, but only the first one is described.
        if (bad++ == 0)
            first = "day record " + std::to_string(r + 1) + " " + Quoted(row[0]) + " holds " + Quoted(text);
    }
    if (bad > 0)
        reader.Warn(climateColumn.code, std::string(climateColumn.name) + " missing or outside " +
                                            climateColumn.range.Text() + " on " + std::to_string(bad) +
                                            " days (first: " + first + "): " + action);
    return column;
}

} // namespace

std::optional<ClimateSeries> ReadClimate(FieldReader& reader, const ClimateBlockRows& block)
{
    ClimateSeries climate;
    climate.title = block.title;
    const std::string& monthLine = block.monthLengths;
    // Records beyond the table's row limit are not counted, so they play no part in the checks
    // below.
    const int records = static_cast<int>(std::min<std::size_t>(block.days.size(), kClimateTableRows));

    // The core's reader of the line, which the grid and the data file reader share.
    const auto lengths = ReadMonthLengths(monthLine);
    if (lengths) {
        climate.monthLength = lengths->days;
    } else {
        // With the line unusable, the record count is the only evidence of the year's length, and
        // only a full common or leap year settles it.
        if (records != 365 && records != 366) {
            reader.Fail(kMonthLengths,
                        "month-length line " + Quoted(monthLine) +
                            ": twelve lengths of 1..31 days summing to 365 or 366 are needed, and the " +
                            std::to_string(records) + " day records give no calendar to fall back on");
            return std::nullopt;
        }
        // Of the twelve lengths only February depends on the count. The year then equals the
        // records, so the count checks further down find nothing to report.
        climate.monthLength = {31, records == 366 ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        reader.Warn(kMonthLengths, "month-length line " + Quoted(monthLine) +
                                       " does not give twelve lengths of 1..31 days summing to 365 or 366: "
                                       "using the standard calendar of " +
                                       std::to_string(records) + " days");
    }
    // Read apart from the lengths, so a line whose lengths were refused can still supply its start
    // month.
    if (const auto start = ReadStartMonth(monthLine)) {
        climate.startMonth = *start;
    } else {
        // The start month is the thirteenth item, after the twelve lengths; a shorter line is
        // quoted as an empty text.
        const auto items = MonthLengthItems(monthLine);
        climate.startMonth = 1;
        reader.Warn(kStartMonth, "start month " +
                                     Quoted(items.size() >= 13 ? items[12] : std::string_view()) +
                                     " of the month-length line is not 1..12: starting in January");
    }

    // Derived from the month lengths, so it can be asked for only after one of the branches above
    // has set them.
    const int yearLength = climate.YearLength();
    if (records > yearLength) {
        reader.Warn(kRecordCount, "the climate section holds " + std::to_string(records) +
                                      " day records for a year of " + std::to_string(yearLength) +
                                      " days: the last " + std::to_string(records - yearLength) +
                                      " are ignored");
    } else if (records < yearLength) {
        const int missing = yearLength - records;
        // For a year of 365 days, 334 records pass with a warning (31 missing) and 333 end the
        // run.
        if (missing > 31) {
            reader.Fail(kRecordCount, "the climate section holds " + std::to_string(records) +
                                          " day records for a year of " + std::to_string(yearLength) +
                                          " days: at most 31 may be missing at the end");
            return std::nullopt;
        }
        reader.Warn(kRecordCount, "the climate section holds " + std::to_string(records) +
                                      " day records for a year of " + std::to_string(yearLength) +
                                      " days: the last " + std::to_string(missing) +
                                      " days are added with no rain and weather from the nearest days");
    }

    const ColumnSpec rain{"rainfall", 1, Closed(0, 100, "cm"), kRainfall};
    const ColumnSpec radiation{"solar radiation", 2, Closed(0, 1500, "ly"), kRadiation};
    // The lower end is open, so a vapour pressure of 0 counts as missing, whereas 0 is a valid
    // value for rain, radiation and wind.
    const ColumnSpec vapour{"vapour pressure", 3, OpenLow(0, 100, "mbar"), kVapour};
    const ColumnSpec temperature{"air temperature", 4, Closed(-60, 60, "degrees C"), kTemperature};
    const ColumnSpec wind{"wind speed", 5, Closed(0, 60, "m/s"), kWind};
    const char* interpolated = "filled from the nearest valid days";

    // Read before the other columns because it alone can end the run by being empty. The check
    // also guarantees that FillGaps leaves a value on each day, which the loop at the end
    // dereferences without testing.
    auto temperatures = ReadColumn(reader, block.days, records, yearLength, temperature, interpolated);
    if (std::none_of(temperatures.begin(), temperatures.end(), [](const auto& v) { return v.has_value(); })) {
        reader.Fail(kTemperatureColumn,
                    "no day record holds a valid air temperature; the model cannot run without it");
        return std::nullopt;
    }
    FillGaps(temperatures);
    // Rain is not passed to FillGaps: a day without a valid record stays empty here and becomes 0
    // below, since interpolating would invent rain.
    auto rains = ReadColumn(reader, block.days, records, yearLength, rain, "set to 0");
    auto radiations = ReadColumn(reader, block.days, records, yearLength, radiation, interpolated);
    auto vapours = ReadColumn(reader, block.days, records, yearLength, vapour, interpolated);
    auto winds = ReadColumn(reader, block.days, records, yearLength, wind, interpolated);
    auto empty = [](const std::vector<std::optional<double>>& column) {
        return std::none_of(column.begin(), column.end(), [](const auto& v) { return v.has_value(); });
    };
    // Tells users of the series that the radiation values are only placeholders: with no valid day
    // they are all set to 0 below.
    climate.radiationFromExtraterrestrial = empty(radiations);
    if (climate.radiationFromExtraterrestrial)
        reader.Warn(kRadiation,
                    "no day record holds a valid solar radiation: using half the extraterrestrial radiation");
    // Kept for the final loop, where it decides whether a vapour value may be dereferenced.
    const bool noVapour = empty(vapours);
    if (noVapour)
        reader.Warn(kVapour,
                    "no day record holds a valid vapour pressure: using 70 % of the saturation pressure");
    if (empty(winds))
        reader.Warn(kWind, "no day record holds a valid wind speed: using 2 m/s");
    FillGaps(radiations);
    FillGaps(vapours);
    FillGaps(winds);

    climate.days.resize(static_cast<std::size_t>(yearLength));
    for (std::size_t k = 0; k < climate.days.size(); ++k) {
        DayWeather& day = climate.days[k];
        day.temperature = *temperatures[k];
        // Must come before the vapour pressure, whose fallback is computed from it.
        day.saturationPressure = SaturationPressureKpa(day.temperature);
        day.rain = rains[k].value_or(0.0);
        day.radiation = radiations[k].value_or(0.0);
        // The factor 10 turns kPa into the mbar of the input column: a saturation pressure of 2
        // kPa gives 0.7 * 2 * 10 = 14 mbar.
        day.vapour = noVapour ? 0.7 * day.saturationPressure * 10.0 : *vapours[k];
        // After FillGaps a wind value is missing only if the whole column was empty, so 2 m/s is
        // not mixed with measured days.
        day.wind = winds[k].value_or(2.0);
    }
    return climate;
}

} // namespace quilvan
