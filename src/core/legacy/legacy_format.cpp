/*
 * Turns numbers and dates into the blank-separated fields of the data file. The work is done by
 * functions that append to a string or write into a caller's character range; the ones returning a
 * string call the appending ones on an empty text. Day labels have a single implementation,
 * WriteDayLabel, which the appending form reaches through a local buffer.
 */
#include "legacy/legacy_format.h"

#include "common/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace quilvan {

namespace {

// Right-aligns what was appended since start.
void AlignField(std::string& out, std::size_t start, int width)
{
    // The blanks are inserted before the text already appended: "25" in width 10 gets 8 of them, a
    // text of 10 or more characters gets one.
    const std::size_t length = out.size() - start;
    // A negative width cast straight to size_t would become a huge count of blanks.
    const std::size_t wanted = width > 0 ? static_cast<std::size_t>(width) : 0;
    out.insert(start, length < wanted ? wanted - length : 1, ' ');
}

// One blank, then the text right-aligned in width - 1: the same as padding
// to the width, with a single blank for a text that fills it.
void AppendFixedField(std::string& out, double value, int decimals, int width)
{
    out += ' ';
    AppendFixed(out, value, decimals, width - 1);
}

void AppendWhole(std::string& out, int value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

constexpr std::array<const char*, 12> kMonthTexts = {
    "Jan:", "Feb:", "Mar:", "Apr:", "May:", "Jun:", "Jul:", "Aug:", "Sep:", "Oct:", "Nov:", "Dec:"};

} // namespace

void AppendNumberField(std::string& out, double value, int width)
{
    AppendFixedField(out, value, 3, width);
}

void AppendNumberField(std::string& out, std::int16_t value, int width)
{
    const std::size_t start = out.size();
    AppendWhole(out, value);
    AlignField(out, start, width);
}

void AppendWeatherField(std::string& out, double value, int width)
{
    AppendFixedField(out, value, 2, width);
}

char* WriteWeatherField(char* first, char* last, double value, int width)
{
    // An empty range has no room for the blank, and first + 1 would lie beyond last.
    if (first == last)
        return nullptr;
    // The number goes in from the second character. The blank is set only once that succeeded, so
    // *first stays untouched on failure.
    char* end = FormatFixedTo(first + 1, last, value, 2, width - 1);
    if (end)
        *first = ' ';
    return end;
}

char* WriteDayLabel(char* first, char* last, int month, int day)
{
    // Every record begins with one: the usual months and days come from a
    // table of six-character labels, not from formatting the day.
    if (month >= 1 && month <= 12 && day >= 1 && day <= 31) {
        constexpr std::size_t kLength = 6;
        if (last - first < static_cast<std::ptrdiff_t>(kLength))
            return nullptr;
        // Two characters per day, single digits followed by a blank: day 10 starts at offset 2 * 9
        // = 18.
        static constexpr char kDays[] = "1 2 3 4 5 6 7 8 9 10111213141516171819202122232425262728293031";
        std::memcpy(first, kMonthTexts[static_cast<std::size_t>(month - 1)], 4);
        std::memcpy(first + 4, kDays + 2 * (day - 1), 2);
        return first + kLength;
    }
    // Reached for a month or day outside the usual range. The label is built aside so its length
    // can be checked before anything is written; month 13, day 5 gives "5 ".
    char label[20];
    char* p = label;
    if (month >= 1 && month <= 12) {
        for (const char* m = kMonthTexts[static_cast<std::size_t>(month - 1)]; *m; ++m)
            *p++ = *m;
    }
    p = std::to_chars(p, label + sizeof label, day).ptr;
    if (day <= 9)
        *p++ = ' ';
    const auto length = p - label;
    if (last - first < length)
        return nullptr;
    return std::copy(label, p, first);
}

void AppendDayLabel(std::string& out, int month, int day)
{
    // Four month characters, at most eleven for the day and one blank fit in 20, so the call does
    // not return nullptr here.
    char label[20];
    out.append(label, WriteDayLabel(label, label + sizeof label, month, day));
}

std::string FormatNumberField(double value, int width)
{
    std::string text;
    AppendNumberField(text, value, width);
    return text;
}

std::string FormatNumberField(std::int16_t value, int width)
{
    std::string text;
    AppendNumberField(text, value, width);
    return text;
}

std::string FormatWeatherField(double value, int width)
{
    std::string text;
    AppendWeatherField(text, value, width);
    return text;
}

std::string DayLabel(int month, int day)
{
    std::string text;
    AppendDayLabel(text, month, day);
    return text;
}

} // namespace quilvan
