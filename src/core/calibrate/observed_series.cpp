/*
 * Reads DATE,VALUE lines into a series in cm, sorted by date. Each line passes through a fixed
 * order of tests: blank or comment, header, number of cells, date, kind of period, repeated date,
 * gap, number. The first line that fails ends the reading with an error holding its number and
 * text. ReadObservedSeries only fetches the bytes; for the parser the path is just a name to put
 * in errors.
 */
#include "calibrate/observed_series.h"

#include "common/file_io.h"
#include "common/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace quilvan {

namespace {

std::optional<double> FiniteNumber(std::string_view text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no leading '+', which a spreadsheet may write.
    const char* first = text.starts_with('+') ? text.data() + 1 : text.data();
    const auto [stop, ec] = std::from_chars(first, end, value, std::chars_format::general);
    // Anything left after the number refuses the text, blanks included, so callers pass it
    // trimmed.
    if (ec != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A value in mm as cm: the text's decimal exponent one lower, so that 0.7 mm
// is the double nearest 0.07, not 0.7 / 10 (0.06999999999999999).
double TenthOf(std::string_view text, double value)
{
    // "7.5" becomes "7.5e-1" and "12e3" becomes "12e2". The text is then read anew, so rounding
    // happens once.
    const auto e = text.find_first_of("eE");
    int exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = text.substr(e + 1);
        if (digits.starts_with('+'))
            digits.remove_prefix(1);
        const auto [stop, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
        // An exponent that does not fit an int cannot be lowered in the text, so plain division
        // has to do.
        if (ec != std::errc() || stop != digits.data() + digits.size())
            return value / 10;
    }
    // The subtraction is done in long long because the lowest int minus one would overflow.
    const std::string shifted =
        std::string(text.substr(0, e)) + "e" + std::to_string(static_cast<long long>(exponent) - 1);
    return FiniteNumber(shifted).value_or(value / 10);
}

bool IsGap(std::string_view cell)
{
    const std::string lower = AsciiLower(cell);
    return lower.empty() || lower == "na" || lower == "n/a";
}

} // namespace

std::expected<ObservedSeries, Error> ParseObservedSeries(std::string_view text, const std::string& path,
                                                         SeriesUnit unit)
{
    ObservedSeries series;
    // Holds the line on which each date first stood, for the message about a repeated one.
    std::map<SeriesDate, int> lineOfDate;
    bool kindKnown = false;
    bool firstLine = true;
    // A byte order mark left in place would stick to the first date, and that data line would pass
    // for a header and be lost.
    const auto lines = SplitLines(SkipByteOrderMark(text));
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // Skipped lines count as well, so the number matches what an editor shows.
        const int lineNumber = static_cast<int>(k) + 1;
        const std::string_view line = lines[k];
        const auto refuse = [&](const std::string& problem) {
            return std::unexpected(Error{path, lineNumber, "\"" + std::string(line) + "\": " + problem});
        };
        // Comment lines, as a logger or the station import's tables have them.
        if (TrimBlanks(line).empty() || TrimBlanks(line).starts_with('#'))
            continue;
        const auto comma = line.find(',');
        const std::string_view dateCell = TrimBlanks(line.substr(0, comma));
        const std::string_view valueCell =
            comma == std::string_view::npos ? std::string_view() : TrimBlanks(line.substr(comma + 1));
        const auto date = ParseSeriesDate(dateCell);
        if (firstLine) {
            firstLine = false;
            // Four leading digits mark an attempt at a date. A first line of "2001-02-30,1.2" is
            // thus no header and is refused below, where it would otherwise vanish silently.
            if (!date &&
                !(dateCell.size() >= 4 && std::all_of(dateCell.begin(), dateCell.begin() + 4,
                                                      [](char c) { return c >= '0' && c <= '9'; }))) {
                // The loop runs up to and including line.size(), so a header ending in a comma
                // gets a last, empty cell: "date," gives "date" and "".
                for (std::size_t at = 0; at <= line.size();) {
                    const std::size_t next = std::min(line.find(',', at), line.size());
                    series.header.emplace_back(TrimBlanks(line.substr(at, next - at)));
                    at = next + 1;
                }
                continue; // the header
            }
        }
        if (comma == std::string_view::npos)
            return refuse("expected DATE,VALUE");
        // This catches a decimal comma: "2001-03-04,1,5" is refused and not read as 1.
        if (valueCell.find(',') != std::string_view::npos)
            return refuse("more than two cells; expected DATE,VALUE");
        if (!date)
            return refuse(
                "\"" + std::string(dateCell) +
                "\" is no date of the calendar in the form 2001-03-04 (a day) or 2001-03 (a month)");
        const SeriesPeriod period = date->day == 0 ? SeriesPeriod::Monthly : SeriesPeriod::Daily;
        if (!kindKnown) {
            series.period = period;
            kindKnown = true;
        } else if (period != series.period) {
            return refuse(series.period == SeriesPeriod::Daily
                              ? "a month among days: a series is daily or monthly throughout"
                              : "a day among months: a series is daily or monthly throughout");
        }
        // The date is entered before the gap is looked at, so a date with an empty value and again
        // with a number is refused too. A gap also counts in fixing the series as daily or
        // monthly.
        if (const auto [at, fresh] = lineOfDate.emplace(*date, lineNumber); !fresh)
            return refuse(SeriesDateText(*date) + " stands on line " + std::to_string(at->second) +
                          " already");
        if (IsGap(valueCell))
            continue;
        const auto value = FiniteNumber(valueCell);
        if (!value)
            return refuse("\"" + std::string(valueCell) + "\" is not a number (a point for decimals)");
        series.values.push_back({*date, unit == SeriesUnit::Mm ? TenthOf(valueCell, *value) : *value});
    }
    // A file of nothing but gaps ends here too. The line is 0 because no single line is at fault.
    if (series.values.empty())
        return std::unexpected(Error{path, 0, "holds no observed value (lines of DATE,VALUE)"});
    // Dates are unique by now, so the order is fully determined.
    std::ranges::sort(series.values, {}, &DatedValue::date);
    return series;
}

std::expected<ObservedSeries, Error> ReadObservedSeries(const std::string& path, SeriesUnit unit)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    return ParseObservedSeries(*bytes, path, unit);
}

} // namespace quilvan
