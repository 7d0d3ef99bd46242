#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan {

// The pieces of a station table's text: its delimiter, its cells, its
// numbers and its dates. Everything here answers "not so" by an empty
// optional or false; the table reader turns that into a message naming the
// line, the column and the text.

// How the dates of a table are written. ISO is the default; the other two
// are read only when the user names them, because 03/04/1990 means two
// different days in the two conventions.
enum class StationDateFormat { Iso, DayMonthYear, MonthDayYear };

// "YYYY-MM-DD", "DD.MM.YYYY" or "MM/DD/YYYY": the form as a user names it.
std::string_view DateFormatText(StationDateFormat format);

// The format a name stands for: one of the three forms, case ignored, or
// "iso", "dmy", "mdy".
std::optional<StationDateFormat> DateFormatNamed(std::string_view name);

// A valid calendar day written in the format: ISO with four, two and two
// digits; the other two with one or two digits for day and month and four
// for the year. Blanks around the text are allowed, nothing else is.
std::optional<std::chrono::year_month_day> ParseStationDate(std::string_view text, StationDateFormat format);

// "1990-03-04".
std::string IsoDate(std::chrono::year_month_day date);

// The delimiter a name stands for: "comma", "semicolon", "tab" (case
// ignored) or the character itself (a tab also as "\t").
std::optional<char> DelimiterNamed(std::string_view name);

// "comma", "semicolon", "tab".
std::string_view DelimiterName(char delimiter);

// The delimiter of a table whose header line this is: the one of tab,
// semicolon and comma that stands most often outside quotes (on a tie, in
// that order); 0 when none does.
char DetectDelimiter(std::string_view headerLine);

// Cuts a line into cells at the delimiter, into cells (reused, so that a
// long table does not allocate per row). A cell in double quotes may hold
// the delimiter, and "" stands for one quote; blanks around a cell are no
// part of it. False for a quote that is not closed, or text between a
// closing quote and the next delimiter.
bool SplitCells(std::string_view line, char delimiter, std::vector<std::string>& cells);

// Whether a cell says that no value was measured: empty, or one of the
// usual marks (NA, N/A, NaN, null, -, --, ---), case ignored.
bool IsMissingMark(std::string_view cell);

// A cell as a number, in the one decimal grammar of the system's files
// (ParseDecimalText): an optional sign, digits with an optional decimal
// point, an optional exponent; the value read by LeadingNumber. With
// decimalComma the comma takes the place of the point and a point is
// refused (it would be a thousands mark there); without it a comma is.
std::optional<double> StationNumber(std::string_view cell, bool decimalComma);

} // namespace quilvan
