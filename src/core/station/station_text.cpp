/*
 * Judges the small pieces of a station table's text: dates, delimiters, cells and numbers, with no
 * state kept between calls. DetectDelimiter picks a mark from the header line, SplitCells cuts
 * lines with it, and IsMissingMark, ParseStationDate and StationNumber then judge single cells. A
 * failure is an empty optional, false or '\0' without a message, so the caller words the error.
 */
#include "station/station_text.h"

#include "common/leading_number.h"
#include "common/number_format.h"
#include "common/text.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace quilvan {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A run of digits of the allowed lengths at text[at...]; at moves past it.
std::optional<int> TakeNumber(std::string_view text, std::size_t& at, std::size_t minDigits,
                              std::size_t maxDigits)
{
    const std::size_t start = at;
    int value = 0;
    // Stopping at maxDigits also keeps value small: with the four digits at most asked for here an
    // int can't overflow.
    while (at < text.size() && IsDigit(text[at]) && at - start < maxDigits)
        value = value * 10 + (text[at++] - '0');
    // A digit right after a full run means the number is too long: "20011-01-01" yields 2001, sees
    // another 1 and is refused. at has moved even then, so a caller can't try again from it.
    if (at - start < minDigits || (at < text.size() && IsDigit(text[at])))
        return std::nullopt;
    return value;
}

bool TakeChar(std::string_view text, std::size_t& at, char c)
{
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

} // namespace

std::string_view DateFormatText(StationDateFormat format)
{
    switch (format) {
    case StationDateFormat::DayMonthYear:
        return "DD.MM.YYYY";
    case StationDateFormat::MonthDayYear:
        return "MM/DD/YYYY";
    case StationDateFormat::Iso:
        break;
    }
    return "YYYY-MM-DD";
}

std::optional<StationDateFormat> DateFormatNamed(std::string_view name)
{
    const std::string lower = AsciiLower(TrimBlanks(name));
    if (lower == "yyyy-mm-dd" || lower == "iso")
        return StationDateFormat::Iso;
    if (lower == "dd.mm.yyyy" || lower == "dmy")
        return StationDateFormat::DayMonthYear;
    if (lower == "mm/dd/yyyy" || lower == "mdy")
        return StationDateFormat::MonthDayYear;
    return std::nullopt;
}

// Each part is read only when the one before it was found, so a first failure leaves the later
// parts empty for the one check at the end.
std::optional<std::chrono::year_month_day> ParseStationDate(std::string_view text, StationDateFormat format)
{
    const std::string_view date = TrimBlanks(text);
    std::size_t at = 0;
    std::optional<int> year, month, day;
    switch (format) {
    case StationDateFormat::Iso:
        // This form needs its full digits, so 2001-3-5 is refused, while the two others also take
        // a day or month of one digit.
        year = TakeNumber(date, at, 4, 4);
        if (year && TakeChar(date, at, '-'))
            month = TakeNumber(date, at, 2, 2);
        if (month && TakeChar(date, at, '-'))
            day = TakeNumber(date, at, 2, 2);
        break;
    case StationDateFormat::DayMonthYear:
        day = TakeNumber(date, at, 1, 2);
        if (day && TakeChar(date, at, '.'))
            month = TakeNumber(date, at, 1, 2);
        if (month && TakeChar(date, at, '.'))
            year = TakeNumber(date, at, 4, 4);
        break;
    case StationDateFormat::MonthDayYear:
        month = TakeNumber(date, at, 1, 2);
        if (month && TakeChar(date, at, '/'))
            day = TakeNumber(date, at, 1, 2);
        if (day && TakeChar(date, at, '/'))
            year = TakeNumber(date, at, 4, 4);
        break;
    }
    // Comparing at with the length refuses text after the date, such as a time of day.
    if (!year || !month || !day || at != date.size())
        return std::nullopt;
    const std::chrono::year_month_day result{std::chrono::year(*year),
                                             std::chrono::month(static_cast<unsigned>(*month)),
                                             std::chrono::day(static_cast<unsigned>(*day))};
    // Catches dates that have the right form but don't exist, such as February 30 or month 13.
    if (!result.ok())
        return std::nullopt;
    return result;
}

std::string IsoDate(std::chrono::year_month_day date)
{
    // Ten characters and the closing null fit a four-digit year, the only length ParseStationDate
    // accepts.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::optional<char> DelimiterNamed(std::string_view name)
{
    // Not trimmed, because a lone tab character is itself an accepted name.
    const std::string lower = AsciiLower(name);
    if (lower == "comma" || lower == ",")
        return ',';
    if (lower == "semicolon" || lower == ";")
        return ';';
    // The last form is a backslash followed by a t, as typed where the escape is not expanded.
    if (lower == "tab" || lower == "\t" || lower == "\\t")
        return '\t';
    return std::nullopt;
}

std::string_view DelimiterName(char delimiter)
{
    switch (delimiter) {
    case ',':
        return "comma";
    case ';':
        return "semicolon";
    case '\t':
        return "tab";
    default:
        return "none";
    }
}

char DetectDelimiter(std::string_view headerLine)
{
    constexpr std::array<char, 3> kCandidates = {'\t', ';', ','};
    std::array<int, 3> counts{};
    bool quoted = false;
    for (const char c : headerLine) {
        // A doubled quote inside a quoted name flips this twice and so leaves it as it was.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted)
            for (std::size_t k = 0; k < kCandidates.size(); ++k)
                counts[k] += c == kCandidates[k];
    }
    // On a tie the order of kCandidates decides: "a;b,c" has one of each and is cut at the
    // semicolon.
    const auto most = std::ranges::max_element(counts); // the first of equal counts
    return *most > 0 ? kCandidates[static_cast<std::size_t>(most - counts.begin())] : '\0';
}

bool SplitCells(std::string_view line, char delimiter, std::vector<std::string>& cells)
{
    // The strings already in cells are reused from row to row to spare allocations. After a return
    // of false the vector holds a mix of old and new cells and must not be read.
    std::size_t count = 0;
    auto next = [&]() -> std::string& {
        if (count == cells.size())
            cells.emplace_back();
        std::string& cell = cells[count++];
        cell.clear();
        return cell;
    };
    std::size_t at = 0;
    for (;;) {
        std::string& cell = next();
        // Only spaces are skipped, since a tab may be the delimiter.
        while (at < line.size() && line[at] == ' ')
            ++at;
        if (at < line.size() && line[at] == '"') {
            ++at;
            for (;;) {
                const std::size_t quote = line.find('"', at);
                if (quote == std::string_view::npos)
                    return false;
                cell.append(line.substr(at, quote - at));
                at = quote + 1;
                // Two quotes in a row stand for one in the text, so "a""b" in quotes becomes a"b
                // and the cell goes on.
                if (at < line.size() && line[at] == '"') {
                    cell += '"';
                    ++at;
                    continue;
                }
                break;
            }
            while (at < line.size() && line[at] == ' ')
                ++at;
            if (at < line.size() && line[at] != delimiter)
                return false;
        } else {
            // The last cell has no delimiter after it; min then turns the failed search into the
            // end of the line.
            const std::size_t end = std::min(line.find(delimiter, at), line.size());
            cell.assign(TrimTrailingBlanks(line.substr(at, end - at)));
            at = end;
        }
        if (at >= line.size())
            break;
        // A delimiter at the very end leads to one more round, which adds an empty cell: "a,b,"
        // has three.
        ++at; // the delimiter
    }
    // Drops cells left over from a longer line before.
    cells.resize(count);
    return true;
}

bool IsMissingMark(std::string_view cell)
{
    const std::string_view text = TrimBlanks(cell);
    if (text.empty())
        return true;
    // Nearly every cell is a number: answered before any text is made.
    if (text.size() > 4 || IsDigit(text.front()) || text.front() == '.')
        return false;
    // Short text such as -5 gets this far too and matches none of the marks.
    const std::string lower = AsciiLower(text);
    return lower == "na" || lower == "n/a" || lower == "nan" || lower == "null" || lower == "-" ||
           lower == "--" || lower == "---";
}

std::optional<double> StationNumber(std::string_view cell, bool decimalComma)
{
    const std::string_view text = TrimBlanks(cell);
    // The other mark is refused and not skipped as a thousands separator, so "1,234" can't pass
    // for 1234 or 1.234.
    const char foreign = decimalComma ? '.' : ',';
    if (text.find(foreign) != std::string_view::npos)
        return std::nullopt;
    if (!decimalComma) {
        if (!ParseDecimalText(text))
            return std::nullopt;
        return LeadingNumber(text);
    }
    // The mark is changed in a copy, "12,5" to "12.5", so both settings go through the same check
    // and conversion.
    std::string pointed(text);
    std::ranges::replace(pointed, ',', '.');
    if (!ParseDecimalText(pointed))
        return std::nullopt;
    return LeadingNumber(pointed);
}

} // namespace quilvan
