/*
 * Converts between date text and a year, month and day, where day 0 stands for a whole month.
 * Parsing checks the length, then the separators, then each number, so that later steps can rely
 * on earlier ones. Writing picks the short or the long form by the day alone.
 */
#include "calibrate/series_date.h"

#include <charconv>
#include <cstdio>

namespace quilvan {

namespace {

std::optional<int> Digits(std::string_view text, std::size_t count)
{
    if (text.size() != count)
        return std::nullopt;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

// month must be 1 to 12, since it indexes the table directly. February has 28 days in 1900 and 29
// in 2000.
int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

std::optional<SeriesDate> ParseSeriesDate(std::string_view text)
{
    if (text.size() != 7 && text.size() != 10)
        return std::nullopt;
    if (text[4] != '-' || (text.size() == 10 && text[7] != '-'))
        return std::nullopt;
    const auto year = Digits(text.substr(0, 4), 4);
    const auto month = Digits(text.substr(5, 2), 2);
    if (!year || !month || *month < 1 || *month > 12)
        return std::nullopt;
    SeriesDate date{*year, *month, 0};
    if (text.size() == 10) {
        const auto day = Digits(text.substr(8, 2), 2);
        // The month is already known to be in range here, which DaysInMonth needs.
        if (!day || *day < 1 || *day > DaysInMonth(*year, *month))
            return std::nullopt;
        date.day = *day;
    }
    return date;
}

std::string SeriesDateText(const SeriesDate& date)
{
    char text[16];
    if (date.day == 0)
        std::snprintf(text, sizeof text, "%04d-%02d", date.year, date.month);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

} // namespace quilvan
