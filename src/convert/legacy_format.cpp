/*
 * Writes numbers and day labels as right-aligned text fields. The Append functions add to a string
 * the caller is building: they note its length, append the bare number, then let AlignField insert
 * blanks in front of it. The Format functions and DayLabel run the same code on an empty string,
 * so both forms give identical text.
 */
#include "convert/legacy_format.h"

#include "common/number_format.h"

#include <array>
#include <charconv>

namespace quilvan {

namespace {

// Right-aligns what was appended since start.
void AlignField(std::string& out, std::size_t start, int width)
{
    const std::size_t length = out.size() - start;
    const std::size_t wanted = width > 0 ? static_cast<std::size_t>(width) : 0;
    // At least one blank goes in even when the text fills or exceeds the width, so neighbouring
    // fields cannot run together: "12.500" gets four blanks at width 10, but one at width 6,
    // making it 7 long.
    out.insert(start, length < wanted ? wanted - length : 1, ' ');
}

void AppendFixedField(std::string& out, double value, int decimals, int width)
{
    const std::size_t start = out.size();
    AppendFixed(out, value, decimals);
    AlignField(out, start, width);
}

void AppendWhole(std::string& out, int value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

constexpr std::array<const char*, 12> kMonthTexts = {"Jan:", "Feb:", "Mar:", "Apr:", "May:", "Jun:",
                                                     "Jul:", "Aug:", "Sep:", "Oct:", "Nov:", "Dec:"};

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

void AppendDayLabel(std::string& out, int month, int day)
{
    // A month outside 1 to 12 adds no month text, which also keeps the table index in range.
    if (month >= 1 && month <= 12)
        out += kMonthTexts[static_cast<std::size_t>(month - 1)];
    AppendWhole(out, day);
    // The blank after a one-digit day keeps labels equally long: "Jan:5 " and "Jan:15" both take
    // six characters.
    if (day <= 9)
        out += ' ';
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
