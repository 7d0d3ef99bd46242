#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace quilvan {

// A day, or a whole month (day 0), of the Gregorian calendar: the dates of
// an observed series and of a simulated one, compared by value.
struct SeriesDate {
    int year = 0;
    int month = 1;
    int day = 0; // 0: the month as a whole
    auto operator<=>(const SeriesDate&) const = default;
};

// "2001-03-04" (ISO 8601, a day) or "2001-03" (a month), each part with its
// exact count of digits; std::nullopt for any other text or a day the
// calendar does not have (2001-02-29).
std::optional<SeriesDate> ParseSeriesDate(std::string_view text);

// The same forms written back.
std::string SeriesDateText(const SeriesDate& date);

int DaysInMonth(int year, int month);

} // namespace quilvan
