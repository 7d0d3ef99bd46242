#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace quilvan {

// The month-length line of a climate block, read one way for the engine, the
// data file reader, the climate grid and the batch tool's rewrite: the line's
// numbers, not characters in fixed places, so "31  28  31", "031 028 031",
// "31,28,31" and tab-separated lines all give the same months.

// The items of the line: blanks, tabs and commas separate, a run of them
// counting as one.
std::vector<std::string_view> MonthLengthItems(std::string_view line);

// The twelve month lengths, January first.
struct MonthLengths {
    std::array<int, 12> days{};

    int YearLength() const;
};

// The first twelve items when each is a number (ReadDecimalNumber) whose
// whole part is 1 to 31 and the twelve sum to 365 or 366; else none. Items
// after the twelfth are not looked at.
std::optional<MonthLengths> ReadMonthLengths(std::string_view line);

// The whole part of the thirteenth item when it is a number of 1 to 12.
std::optional<int> ReadStartMonth(std::string_view line);

// Whether line is a month-length line that opens a further climate block:
// thirteen items, all digits, twelve month lengths (ReadMonthLengths) and a
// start month (ReadStartMonth).
bool IsMonthLengthLine(std::string_view line);

} // namespace quilvan
