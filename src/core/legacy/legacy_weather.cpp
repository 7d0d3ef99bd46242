/*
 * Turns the weather part of a legacy input into the climate section of the output text.
 * ConvertWeatherPart decides whether one titled block or a counted series follows, and
 * ConvertWeatherBlock takes each block through reading, unit conversion and writing. A
 * WeatherBlock holds the whole block between these steps, because the input is ordered by quantity
 * and month while the output has one record per day. The input position is shared by all the
 * reads, so they must stay in file order. A failed read returns at once through QUILVAN_TRY, and
 * what was appended to output before it stays there.
 */
#include "legacy/legacy_weather.h"

#include "common/leading_number.h"
#include "common/number_format.h"
#include "common/text.h"
#include "legacy/legacy_format.h"
#include "legacy/try_read.h"

#include <algorithm>
#include <cmath>

namespace quilvan {

// Both sides are lowercased before they are compared, so " INCH " against the precipitation
// entries gives 1.
std::optional<int> UnitEntryNamed(std::span<const std::string_view> entries, std::string_view typed)
{
    const std::string word = AsciiLower(TrimBlanks(typed));
    // The trim comes first, so a text of blanks alone counts as empty too. The 0 is returned
    // without a look at entries, even when that span is empty.
    if (word.empty())
        return 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (AsciiLower(entries[i]) == word)
            return static_cast<int>(i);
    return std::nullopt;
}

std::string UnitEntryList(std::span<const std::string_view> entries)
{
    std::string list;
    for (const std::string_view entry : entries) {
        list += list.empty() ? "" : ", ";
        list += entry;
    }
    return list;
}

namespace {

// The label only takes up room at the start of a table line; its text is not used.
constexpr std::size_t kLabelWidth = 12;
// Width of each value of a table line except the last. A line with ten such fields has 12 + 10 * 6
// = 72 characters before its rest.
constexpr std::size_t kValueFieldWidth = 6;
constexpr int kRecordFieldWidth = 9;
constexpr int kMonthFieldWidth = 3;

// Output lines end in CR LF whatever the style of the input.
void EndLine(std::string& out)
{
    out += "\r\n";
}

// There is no default label, so a compiler that checks switches can report a quantity added later.
// The 0 after the switch serves a value outside the enumeration and selects no conversion.
int UnitEntry(const WeatherUnits& units, WeatherQuantity quantity)
{
    switch (quantity) {
    case WeatherQuantity::Precipitation:
        return units.precipitation;
    case WeatherQuantity::SolarRadiation:
        return units.solarRadiation;
    case WeatherQuantity::VapourPressure:
        return units.vapourPressure;
    case WeatherQuantity::AirTemperature:
        return units.airTemperature;
    case WeatherQuantity::WindSpeed:
        return units.windSpeed;
    }
    return 0;
}

const char* QuantityName(WeatherQuantity quantity)
{
    // The names must stand in the order of WeatherQuantity, whose value is the index; otherwise
    // messages would name the wrong quantity.
    constexpr std::array<const char*, kWeatherQuantityCount> kNames = {
        "a precipitation value", "a solar radiation value", "a vapour pressure value",
        "an air temperature value", "a wind speed value"};
    return kNames[static_cast<std::size_t>(quantity)];
}

// Where each value of a block was read, for a message about it.
using ValueOffsets =
    std::array<std::array<std::array<std::size_t, 13>, kMaxMonthLength + 1>, kWeatherQuantityCount>;

// The end of a table line: the rest after the fixed fields, with its line end.
std::expected<double, Error> ReadLineRest(LegacyInput& input, LineEndStyle style, std::string_view what)
{
    // Only finding the end of the line depends on the style; the text becomes a number the same
    // way for both.
    QUILVAN_TRY(rest, style == LineEndStyle::CrLf ? ReadCrLfLine(input, what) : ReadRawLine(input, what));
    return LeadingNumber(*rest);
}

// Three lines of one month: days 1..10 and 11, 12..21 and 22, 23..D-1 and D,
// the last of each line being the rest of that line.
std::expected<void, Error> ReadMonth(LegacyInput& input, LineEndStyle style, WeatherTable& table,
                                     std::array<std::array<std::size_t, 13>, kMaxMonthLength + 1>& offsets,
                                     int month, int days, std::string_view what)
{
    const auto m = static_cast<std::size_t>(month);
    // The pairs are the first and last day of each line. For 28 days the third is {23, 28}: five
    // fixed fields for days 23 to 27, then the rest of the line for day 28. A length of 0 stores
    // the rest in row 0, which the loops over days never visit.
    const std::array<std::pair<int, int>, 3> lines = {{{1, 11}, {12, 22}, {23, days}}};
    for (const auto& [firstDay, lastDay] : lines) {
        // The comparison comes before the cast because a month shorter than 23 days would make the
        // difference negative, which as std::size_t would be a huge count.
        const std::size_t fields = lastDay > firstDay ? static_cast<std::size_t>(lastDay - firstDay) : 0;
        const std::string_view line = input.Rest();
        if (line.size() >= kLabelWidth + fields * kValueFieldWidth) {
            // The whole fixed part is there, so no field can fail: take the
            // fields straight from the line, which is most of a file's reading.
            std::size_t at = kLabelWidth;
            for (int day = firstDay; day < lastDay; ++day, at += kValueFieldWidth) {
                const auto d = static_cast<std::size_t>(day);
                // The input has not advanced yet, so a field lies at the start of the line plus
                // at: day 3 is at 12 + 2 * 6 = 24. The place is kept for an error that may only
                // show up during conversion.
                offsets[d][m] = input.Position() + at;
                table[d][m] = LeadingNumber(line.substr(at, kValueFieldWidth));
            }
            // at now stands behind the last fixed field, where ReadLineRest must begin.
            input.Advance(at);
        } else {
            // Too little input is left for the whole fixed part, so each read is checked by itself
            // and the first that fails returns its error.
            QUILVAN_TRY(label, ReadChars(input, kLabelWidth, "the label of a weather table line"));
            for (int day = firstDay; day < lastDay; ++day) {
                offsets[static_cast<std::size_t>(day)][m] = input.Position();
                QUILVAN_TRY(value, ReadFixedField(input, kValueFieldWidth, what));
                table[static_cast<std::size_t>(day)][m] = *value;
            }
        }
        offsets[static_cast<std::size_t>(lastDay)][m] = input.Position();
        QUILVAN_TRY(rest, ReadLineRest(input, style, what));
        table[static_cast<std::size_t>(lastDay)][m] = *rest;
    }
    return {};
}

// Reads the twelve month lengths, January first, and then the start month. Both are checked here
// because the later steps use them as loop bounds and table indexes without another test.
std::expected<void, Error> ReadHeader(LegacyInput& input, LineEndStyle style, WeatherBlock& block)
{
    for (int month = 1; month <= 12; ++month) {
        // Taken before the read, so that an error points at the item and not behind it.
        const std::size_t offset = input.Position();
        QUILVAN_TRY(days, ReadWholeNumberItem(input, "a month length"));
        // The days index the tables: 0 to 31 fit, a negative count would not.
        if (*days < 0 || *days > kMaxMonthLength)
            return std::unexpected(input.ErrorAt(offset, "expected a month length from 0 to 31, found " +
                                                             std::to_string(*days)));
        block.DaysInMonth[static_cast<std::size_t>(month)] = *days;
    }
    const std::size_t offset = input.Position();
    double startMonth = 0;
    if (style == LineEndStyle::CrLf) {
        QUILVAN_TRY(read, ReadWholeNumberItem(input, "the start month"));
        startMonth = *read;
    } else {
        QUILVAN_TRY(line, ReadRawLine(input, "the start month"));
        // The fraction is dropped before the range check: 12.9 becomes 12 and is accepted, while
        // 0.5 becomes 0 and is refused.
        startMonth = std::trunc(LeadingNumber(*line));
    }
    // Written as a negated range so that a NaN is refused as well. The check must come before the
    // cast to std::int16_t, which is undefined for a value out of range.
    if (!(startMonth >= 1 && startMonth <= 12))
        return std::unexpected(
            input.ErrorAt(offset, "expected a start month from 1 to 12, found " + NumberText(startMonth)));
    block.StartMonth = static_cast<std::int16_t>(startMonth);
    return {};
}

// The calendar month of the i-th month (1..12) in file order.
int CalendarMonth(int i, int startMonth)
{
    // With start month 10, i = 1 gives 9 % 12 + 1 = 10 and i = 4 gives 12 % 12 + 1 = 1. As i and
    // startMonth are both at least 1, the left side of the remainder is never negative.
    return (i + startMonth - 2) % 12 + 1;
}

// A record: the day label, six blanks and the five quantities. Built in one
// buffer and appended once, since the records are most of the file; a
// record of huge values that does not fit goes field by field.
void WriteRecord(std::string& out, const WeatherBlock& block, int month, int day)
{
    const auto d = static_cast<std::size_t>(day);
    const auto m = static_cast<std::size_t>(month);
    char line[128];
    // Two characters are held back for the CR LF added after the last field.
    char* const last = line + sizeof line - 2;
    char* p = WriteDayLabel(line, last, month, day);
    p = std::fill_n(p, 6, ' ');
    for (const auto& table : block.tables) {
        // A null result means that the field did not fit before last.
        p = WriteWeatherField(p, last, table[d][m], kRecordFieldWidth);
        if (!p)
            break;
    }
    if (p) {
        *p++ = '\r';
        *p++ = '\n';
        out.append(line, p);
        return;
    }
    // Nothing of the record has reached out yet, so the slower way starts again from the day
    // label.
    AppendDayLabel(out, month, day);
    out.append(6, ' ');
    for (const auto& table : block.tables)
        AppendWeatherField(out, table[d][m], kRecordFieldWidth);
    EndLine(out);
}

// Puts a line end before the title and a blank line after it; for Bare input a second blank line
// follows.
void WriteTitle(std::string& out, std::string_view title, LineEndStyle style)
{
    EndLine(out);
    out += title;
    EndLine(out);
    EndLine(out);
    if (style == LineEndStyle::Bare)
        EndLine(out);
}

} // namespace

// An entry has a meaning only together with its quantity: 2 is a unit for wind speed and leaves
// the others as read. An air temperature of 50 with entry 1 gives (5 / 9) * 18 = 10.
double ToDefaultUnit(WeatherQuantity quantity, int entry, double x)
{
    switch (quantity) {
    case WeatherQuantity::Precipitation:
        return entry == 1 ? 2.54 * x : x;
    case WeatherQuantity::SolarRadiation:
        return entry == 1 ? (1.0 / 41.84) * x : x;
    case WeatherQuantity::VapourPressure:
        return entry == 1 ? 0.01 * x : x;
    case WeatherQuantity::AirTemperature:
        return entry == 1 ? (5.0 / 9.0) * (x - 32.0) : x;
    case WeatherQuantity::WindSpeed:
        return entry == 1 ? 0.447 * x : entry == 2 ? 0.2778 * x : x;
    }
    return x;
}

std::expected<void, Error> ConvertWeatherBlock(LegacyInput& input, std::string& output, LineEndStyle style,
                                               const WeatherUnits& units, ConversionProgress& progress)
{
    progress.SetOperation("Reading weather data...");
    WeatherBlock block;
    QUILVAN_TRY(header, ReadHeader(input, style, block));

    // The first length is written without a field width and the others in fields of three. They
    // run from January to December even when the block begins in another month; the start month
    // closes the line.
    output += std::to_string(block.DaysInMonth[1]);
    for (int month = 2; month <= 12; ++month)
        AppendNumberField(output, block.DaysInMonth[static_cast<std::size_t>(month)], kMonthFieldWidth);
    AppendNumberField(output, block.StartMonth, kMonthFieldWidth);
    EndLine(output);
    EndLine(output);

    // By the time a value is converted the input stands behind the whole block, so an error needs
    // the place noted while reading.
    ValueOffsets offsets{};
    for (int q = 0; q < kWeatherQuantityCount; ++q) {
        const auto quantity = static_cast<WeatherQuantity>(q);
        auto& table = block.tables[static_cast<std::size_t>(q)];
        for (int i = 1; i <= 12; ++i) {
            // The file begins each table with the start month, but the tables are indexed by
            // calendar month, so the order has to be turned back here.
            const int month = CalendarMonth(i, block.StartMonth);
            QUILVAN_TRY(read, ReadMonth(input, style, table, offsets[static_cast<std::size_t>(q)], month,
                                        block.DaysInMonth[static_cast<std::size_t>(month)],
                                        QuantityName(quantity)));
        }
        progress.SetPercentage(45 + 5 * q);
    }

    progress.SetOperation("Converting weather data units to default units...");
    for (int q = 0; q < kWeatherQuantityCount; ++q) {
        const auto quantity = static_cast<WeatherQuantity>(q);
        const int entry = UnitEntry(units, quantity);
        auto& table = block.tables[static_cast<std::size_t>(q)];
        for (std::size_t month = 1; month <= 12; ++month) {
            for (std::size_t day = 1; day <= static_cast<std::size_t>(block.DaysInMonth[month]); ++day) {
                double& value = table[day][month];
                // Converted in place, so this pass must run exactly once for each block, after
                // reading and before writing.
                value = ToDefaultUnit(quantity, entry, value);
                // Only a huge value in inches can overflow; "Infinity" is no number for the data file.
                if (!std::isfinite(value))
                    return std::unexpected(input.ErrorAt(offsets[static_cast<std::size_t>(q)][day][month],
                                                         "expected " + std::string(QuantityName(quantity)) +
                                                             " small enough to convert"));
            }
        }
    }

    progress.SetOperation("Writing weather data...");
    progress.SetPercentage(70);
    for (int i = 1; i <= 12; ++i) {
        // The records follow the order of the file again: a block that starts in October is
        // written from October to September.
        const int month = CalendarMonth(i, block.StartMonth);
        const auto m = static_cast<std::size_t>(month);
        for (int day = 1; day <= block.DaysInMonth[m]; ++day)
            WriteRecord(output, block, month, day);
        // The integer division gives 2 for each month, so twelve months lead from 70 to 94.
        progress.SetPercentage(progress.Percentage() + 30 / 12);
    }
    EndLine(output);
    return {};
}

std::expected<void, Error> ConvertWeatherPart(LegacyInput& input, std::string& output, LineEndStyle style,
                                              const WeatherUnits& units, ConversionProgress& progress)
{
    progress.SetOperation("Converting weather data...");
    FreeItem item;
    const std::size_t offset = input.Position();
    if (style == LineEndStyle::CrLf) {
        QUILVAN_TRY(read, ReadFreeItem(input, "the weather block count or title"));
        item = *read;
    } else {
        QUILVAN_TRY(line, ReadRawLine(input, "the weather block count or title"));
        // A bare line sets only the text, so the length test below goes by the characters of the
        // line.
        item.text = *line;
    }
    // A number is measured as NumberText writes it, not as it was typed. Fewer than three
    // characters make the item a count, so a single block's title needs at least three.
    const std::size_t length = item.isNumber ? NumberText(item.value).size() : item.text.size();
    if (length < 3) {
        const int blocks = static_cast<int>(std::trunc(LeadingNumber(item.text)));
        // With a count below 1 the loop does not run, and the call succeeds with nothing appended.
        for (int b = 1; b <= blocks; ++b) {
            std::string_view title;
            if (style == LineEndStyle::CrLf) {
                QUILVAN_TRY(read, ReadTextItem(input, "the title of a weather block"));
                title = *read;
            } else {
                QUILVAN_TRY(read, ReadRawLine(input, "the title of a weather block"));
                title = *read;
            }
            WriteTitle(output, title, style);
            QUILVAN_TRY(block, ConvertWeatherBlock(input, output, style, units, progress));
        }
    } else if (!item.isNumber) {
        // The item already read was the title itself, so the header of the block comes next in the
        // input.
        WriteTitle(output, item.text, style);
        QUILVAN_TRY(block, ConvertWeatherBlock(input, output, style, units, progress));
    } else {
        // A count of three characters or more converted no weather at all and
        // reported success; the blocks that follow it would be lost.
        return std::unexpected(input.ErrorAt(
            offset, "expected the weather block count (at most two characters: the format holds at most 99 "
                    "blocks) or a block title, found the count " +
                        std::string(TrimBlanks(item.text))));
    }
    return {};
}

} // namespace quilvan
