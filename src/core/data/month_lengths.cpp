/*
 * Cuts a month-length line into items and reads month lengths and a start month from them by
 * position. MonthLengthItems does the cutting for every reader here, so they agree on where an
 * item begins. IsMonthLengthLine puts stricter tests on top of the two readers, because its answer
 * decides where a further climate block starts.
 */
#include "data/month_lengths.h"

#include "common/number_format.h"

#include <algorithm>
#include <cmath>

namespace quilvan {

namespace {

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == ',';
}

// The whole part of a number item when it lies in [low, high].
std::optional<int> WholeIn(std::string_view item, int low, int high)
{
    const auto value = ReadDecimalNumber(item);
    if (!value)
        return std::nullopt;
    const double whole = std::trunc(*value);
    // Truncation comes before the range test, so 31.9 counts as 31 while 0.5 becomes 0 and fails a
    // low of 1. Testing the range first keeps the cast to int within bounds.
    if (!(whole >= low && whole <= high))
        return std::nullopt;
    return static_cast<int>(whole);
}

} // namespace

std::vector<std::string_view> MonthLengthItems(std::string_view line)
{
    std::vector<std::string_view> items;
    // Items are never empty: "31,,28" gives two, not three.
    for (std::size_t i = 0; i < line.size();) {
        if (IsSeparator(line[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < line.size() && !IsSeparator(line[i]))
            ++i;
        items.push_back(line.substr(start, i - start));
    }
    return items;
}

int MonthLengths::YearLength() const
{
    int sum = 0;
    for (const int length : days)
        sum += length;
    return sum;
}

std::optional<MonthLengths> ReadMonthLengths(std::string_view line)
{
    const auto items = MonthLengthItems(line);
    if (items.size() < 12)
        return std::nullopt;
    MonthLengths lengths;
    for (std::size_t m = 0; m < 12; ++m) {
        const auto days = WholeIn(items[m], 1, 31);
        if (!days)
            return std::nullopt;
        lengths.days[m] = *days;
    }
    // Only the sum is tested, not each month's own length.
    const int year = lengths.YearLength();
    if (year != 365 && year != 366)
        return std::nullopt;
    return lengths;
}

std::optional<int> ReadStartMonth(std::string_view line)
{
    const auto items = MonthLengthItems(line);
    if (items.size() < 13)
        return std::nullopt;
    return WholeIn(items[12], 1, 12);
}

bool IsMonthLengthLine(std::string_view line)
{
    const auto items = MonthLengthItems(line);
    const auto digitsOnly = [](std::string_view item) {
        return std::ranges::all_of(item, [](char c) { return c >= '0' && c <= '9'; });
    };
    // "31.0" or a fourteenth item passes ReadMonthLengths but is refused here.
    return items.size() == 13 && std::ranges::all_of(items, digitsOnly) && ReadMonthLengths(line) &&
           ReadStartMonth(line);
}

} // namespace quilvan
