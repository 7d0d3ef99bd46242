/*
 * Turns the text of a daily file into columns of doubles that are looked up by name, and turns
 * chosen rows back into text cells. ParseDailyFile walks the text once: the header fixes which
 * cell goes to which column, then each line adds a date, a year and a number to every column still
 * numeric. So a numeric column has as many values as there are rows, and one row index serves
 * dates, years and values alike. A line that breaks the layout ends the read, while a cell that is
 * no number only marks its column, and Numbers reports it when that column is asked for.
 */
#include "budget/daily_file.h"

#include "common/file_io.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>

namespace quilvan {

namespace {

constexpr std::string_view kDateColumn = "date";
constexpr std::string_view kYearColumn = "simulated_year";
constexpr std::size_t kShownTextLength = 40;

// Quotes a piece of the file for an error message, cut so that a long cell cannot swell it: 41
// characters come out as the first 40 and three dots.
std::string Shown(std::string_view text)
{
    return "\"" +
           (text.size() > kShownTextLength ? std::string(text.substr(0, kShownTextLength)) + "..."
                                           : std::string(text)) +
           "\"";
}

// 1900 is no leap year, as it divides by 100 and not by 400; 2000 is one.
bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be 1 to 12, as it indexes the table unchecked; ParseDate tests it before it calls
// here.
int MonthLength(int year, int month)
{
    static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kLengths[month - 1];
}

bool Digits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Expects text that Digits has passed and that fits an int, as the result of from_chars is not
// looked at. The callers pass at most six digits.
int Whole(std::string_view digits)
{
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// YYYY-MM-DD, a day that exists.
std::optional<DailyDate> ParseDate(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !Digits(text.substr(0, 4)) ||
        !Digits(text.substr(5, 2)) || !Digits(text.substr(8, 2)))
        return std::nullopt;
    DailyDate date{Whole(text.substr(0, 4)), Whole(text.substr(5, 2)), Whole(text.substr(8, 2))};
    // The order matters: MonthLength is reached only with a month in range. 2001-02-29 stops here,
    // since February has 28 days in 2001.
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > MonthLength(date.year, date.month))
        return std::nullopt;
    return date;
}

// A whole decimal number and nothing else, finite.
std::optional<double> ParseNumber(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+')
        return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(first, last, value);
    // from_chars skips no blanks and stops at the first character it cannot use, so "1.5 " fails
    // on the end pointer. It also reads "inf" and "nan", which isfinite turns away, and "1e999"
    // comes back as a range error.
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The cells of one line, split at commas; the engine writes no quotes.
void SplitCells(std::string_view line, std::vector<std::string_view>& cells)
{
    // A line with n commas gives n + 1 cells, empty ones included: "a,,b," gives four, and an
    // empty line gives one.
    cells.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        cells.push_back(line.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos)
            return;
        start = comma + 1;
    }
}

void AppendShortest(std::string& out, double value)
{
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so the buffer has room to spare. to_chars writes no closing zero, hence the length taken
    // from result.ptr.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

} // namespace

std::string DateText(const DailyDate& date)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
    return buffer;
}

// Relies on the years never falling from row to row, which the parser enforces. With years 1, 1, 2
// a call for year 2 gives {2, 3}; a year past the end gives an empty range, {3, 3} for year 3.
std::pair<int, int> DailyValues::YearRows(int year) const
{
    int first = 0;
    while (first < RowCount() && m_years[static_cast<std::size_t>(first)] < year)
        ++first;
    int last = first;
    while (last < RowCount() && m_years[static_cast<std::size_t>(last)] == year)
        ++last;
    return {first, last};
}

const DailyColumn* DailyValues::Column(std::string_view name) const
{
    for (const DailyColumn& column : m_columns)
        if (column.name == name)
            return &column;
    return nullptr;
}

std::expected<std::span<const double>, Error> DailyValues::Numbers(std::string_view name) const
{
    const DailyColumn* column = Column(name);
    if (!column)
        return std::unexpected(Error{m_file, 0, "has no column " + std::string(name)});
    if (!column->numeric)
        return std::unexpected(
            Error{m_file, column->badLine,
                  "column " + column->name + ": " + Shown(column->badText) + " is not a number"});
    // The span borrows the column's storage, so it holds only while this object lives.
    return std::span<const double>(column->values);
}

std::expected<DailyValues, Error> ParseDailyFile(std::string_view text, const std::string& fileName)
{
    DailyValues days;
    days.m_file = fileName;
    const auto fail = [&](int line, std::string problem) {
        return std::unexpected(Error{fileName, line, std::move(problem)});
    };

    std::size_t at = 0;
    int lineNumber = 0;
    // The next line without its end, or nothing at the end of the text.
    const auto nextLine = [&]() -> std::optional<std::string_view> {
        if (at >= text.size())
            return std::nullopt;
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        // When the text has no last newline, at goes one past its size here, which the >= test
        // above takes as the end as well.
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    };

    const auto header = nextLine();
    if (!header || header->empty())
        return fail(0, "is empty: a daily file begins with a line of column names");
    std::vector<std::string_view> cells;
    SplitCells(*header, cells);
    // Copied out because cells is refilled for each line below.
    const std::vector<std::string> names(cells.begin(), cells.end());
    int dateAt = -1, yearAt = -1;
    std::unordered_map<std::string, int> seen;
    std::vector<int> columnOf(names.size(), -1); // the index into m_columns of each cell
    for (std::size_t c = 0; c < names.size(); ++c) {
        const std::string& name = names[c];
        if (name.empty())
            return fail(1, "column " + std::to_string(c + 1) + " has no name");
        if (!seen.emplace(name, static_cast<int>(c)).second)
            return fail(1, "the column " + name + " is named twice");
        if (name == kDateColumn)
            dateAt = static_cast<int>(c);
        else if (name == kYearColumn)
            yearAt = static_cast<int>(c);
        else {
            // The date and year cells keep their -1, so the value loop passes over them. In
            // date,simulated_year,runoff_cm the third cell maps to column 0.
            columnOf[c] = static_cast<int>(days.m_columns.size());
            days.m_columns.push_back(DailyColumn{name, {}, true, 0, {}});
        }
    }
    if (dateAt < 0 || yearAt < 0)
        return fail(1, std::string("has no column ") + std::string(dateAt < 0 ? kDateColumn : kYearColumn) +
                           ": is it the engine's daily file?");
    // Counts the layers up to the first gap: with water_1_cm, water_2_cm and water_4_cm the count
    // is 2, and the last stays an ordinary column.
    while (days.Column("water_" + std::to_string(days.m_layerCount + 1) + "_cm"))
        ++days.m_layerCount;

    while (const auto line = nextLine()) {
        if (line->empty()) {
            // Only the end of the text may be empty.
            if (at >= text.size())
                break;
            return fail(lineNumber, "is empty");
        }
        SplitCells(*line, cells);
        // Checked before dateAt and yearAt index into cells, as a short line might not reach them.
        if (cells.size() != names.size())
            return fail(lineNumber, "holds " + std::to_string(cells.size()) + " cells; the header names " +
                                        std::to_string(names.size()));
        const std::string_view dateText = cells[static_cast<std::size_t>(dateAt)];
        const auto date = ParseDate(dateText);
        if (!date)
            return fail(lineNumber, "column date: " + Shown(dateText) + " is not a date (YYYY-MM-DD)");
        const std::string_view yearText = cells[static_cast<std::size_t>(yearAt)];
        const int previous = days.m_years.empty() ? 0 : days.m_years.back();
        // Six digits always fit an int. Other text becomes -1, which matches neither previous nor
        // previous + 1, as previous is never negative.
        const int year = Digits(yearText) && yearText.size() <= 6 ? Whole(yearText) : -1;
        if (year != previous && year != previous + 1)
            return fail(lineNumber, "column simulated_year: " + Shown(yearText) + " does not follow " +
                                        (previous == 0 ? std::string("the start (1)")
                                                       : "year " + std::to_string(previous)));
        days.m_dates.push_back(*date);
        days.m_years.push_back(year);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (columnOf[c] < 0)
                continue;
            DailyColumn& column = days.m_columns[static_cast<std::size_t>(columnOf[c])];
            // Once a column has failed it takes no more values, so badLine and badText stay those
            // of its first bad cell.
            if (!column.numeric)
                continue;
            if (const auto value = ParseNumber(cells[c])) {
                column.values.push_back(*value);
            } else {
                column.numeric = false;
                // A part-filled column would break the rule of one value a row, so the numbers
                // read so far go, and their memory with them.
                column.values.clear();
                column.values.shrink_to_fit();
                column.badLine = lineNumber;
                column.badText = std::string(cells[c]);
            }
        }
    }
    if (days.m_dates.empty())
        return fail(0, "holds no day: only its header line");
    return days;
}

std::expected<DailyValues, Error> ReadDailyFile(const std::string& path)
{
    const auto text = ReadWholeFile(path);
    if (!text)
        return std::unexpected(text.error());
    return ParseDailyFile(*text, path);
}

TextRows DailyCells(const DailyValues& days, int first, int last, std::span<const std::string> names)
{
    // A range that reaches outside the days is cut, and an empty one gives the header row alone.
    // The max in the reserve below keeps a reversed range from turning into a huge size_t.
    first = std::max(first, 0);
    last = std::min(last, days.RowCount());
    TextRows rows;
    rows.reserve(static_cast<std::size_t>(std::max(0, last - first)) + 1);
    auto& header = rows.emplace_back();
    header.emplace_back(kDateColumn);
    std::vector<const DailyColumn*> columns;
    for (const std::string& name : names) {
        header.push_back(name);
        const DailyColumn* column = days.Column(name);
        // A null keeps the place of a column that is absent or not numeric: its cells stay empty
        // and those behind it do not shift.
        columns.push_back(column && column->numeric ? column : nullptr);
    }
    for (int r = first; r < last; ++r) {
        auto& cells = rows.emplace_back();
        cells.reserve(names.size() + 1);
        cells.push_back(DateText(days.Dates()[static_cast<std::size_t>(r)]));
        for (const DailyColumn* column : columns) {
            std::string& cell = cells.emplace_back();
            if (column)
                AppendShortest(cell, column->values[static_cast<std::size_t>(r)]);
        }
    }
    return rows;
}

} // namespace quilvan
