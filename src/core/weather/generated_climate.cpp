/*
 * Turns generated days into the text of a climate section: a title, a line of month lengths and
 * one row of strings per day. MakeGeneratedClimate joins the three; the month lengths come from
 * the year alone, so the days passed in must belong to that same year.
 */
#include "weather/generated_climate.h"

#include "common/number_format.h"

namespace quilvan {

namespace {

constexpr std::array<const char*, 12> kMonthTexts = {
    "Jan:", "Feb:", "Mar:", "Apr:", "May:", "Jun:", "Jul:", "Aug:", "Sep:", "Oct:", "Nov:", "Dec:"};

// A number that fills the width still gets one blank before it, so neighbours never run together:
// at width 3, 1 gives two blanks and the digit, and 100 gives one blank and three digits.
std::string RightAligned(int number, std::size_t width)
{
    const std::string text = std::to_string(number);
    return text.size() < width ? std::string(width - text.size(), ' ') + text : " " + text;
}

} // namespace

std::string GeneratedClimateTitle(std::string_view statisticsName, int year, std::uint64_t seed)
{
    return std::to_string(year) + " weather generated from the station statistics " +
           std::string(statisticsName) + ", seed " + std::to_string(seed);
}

std::string MonthLengthLine(const std::array<int, 12>& lengths, int startMonth)
{
    std::string line = std::to_string(lengths[0]);
    for (std::size_t m = 1; m < lengths.size(); ++m)
        line += RightAligned(lengths[m], 3);
    return line + RightAligned(startMonth, 3);
}

std::vector<ClimateRow> WeatherDayRows(const std::vector<DailyWeather>& days)
{
    std::vector<ClimateRow> rows;
    rows.reserve(days.size());
    for (const auto& day : days) {
        // A month of 0 becomes a huge unsigned index, so the one upper test below catches it as
        // well as 13; the label is then the day number alone.
        const auto month = static_cast<std::size_t>(day.month - 1);
        const std::string label =
            (month < kMonthTexts.size() ? kMonthTexts[month] : "") + std::to_string(day.day);
        rows.push_back({label, FormatTwoDecimals(day.rainfall), FormatTwoDecimals(day.radiation),
                        FormatTwoDecimals(day.vapourPressure), FormatTwoDecimals(day.temperature),
                        FormatTwoDecimals(day.windSpeed)});
    }
    return rows;
}

GeneratedClimate MakeGeneratedClimate(std::string_view statisticsName, int year, std::uint64_t seed,
                                      const std::vector<DailyWeather>& days)
{
    return {GeneratedClimateTitle(statisticsName, year, seed), MonthLengthLine(MonthLengths(year), 1),
            WeatherDayRows(days)};
}

} // namespace quilvan
