// Leaf-out from warmth: the leaves start to unfold on the day the warmth summed since the year's restart
// reaches a threshold. Units: temperatures in degrees C, warmth in degree days (C d), dates as days of the
// year. After Cannell and Smith (1983), thermal time to budburst; the engine model's section 6.5.

#include "processes/leaf_out.h"

#include <algorithm>

namespace quilvan {

namespace {

int CMod(int a, int n)
{
    return ((a % n) + n) % n;
}

} // namespace

int DegreeDayRestart(double latitude, int yearLength)
{
    return latitude >= 0 ? 1 : (yearLength == 366 ? 183 : 182);
}

WarmthLeafOut WarmthLeafOutDay(std::span<const double> temperature, double latitude, double threshold,
                               double base, int leafFallStart)
{
    WarmthLeafOut result;
    const int yearLength = static_cast<int>(temperature.size());
    if (yearLength == 0)
        return result;
    const int restart = DegreeDayRestart(latitude, yearLength);
    for (int t = 0; t < yearLength; ++t) {
        const int day = CMod(restart - 1 + t, yearLength) + 1;
        if (day == leafFallStart)
            break;
        result.sum += std::max(0.0, temperature[static_cast<std::size_t>(day - 1)] - base);
        if (result.sum >= threshold) {
            result.day = day;
            break;
        }
    }
    return result;
}

LeafSeason WarmthLeafSeason(const LeafCalendar& calendar, int yearLength, std::optional<int> start)
{
    LeafSeason season{calendar, LeafYear::Of(calendar, yearLength)};
    if (!start) {
        // No rise, no full leaf, no fall: every day takes the least leaf area.
        season.year.leafOut = season.year.fullLeaf = season.year.leafFall = 0;
        return season;
    }
    const int toFall = CMod(calendar.leafFallStart - *start, yearLength);
    const int rise = std::min(season.year.leafOut, toFall);
    season.calendar.leafOutStart = *start;
    season.calendar.leafOutEnd = CMod(*start - 1 + rise, yearLength) + 1;
    season.year.leafOut = rise;
    season.year.fullLeaf = toFall - rise;
    return season;
}

LeafSeason LeafSeasonOf(const ModelParameters& p, int yearLength)
{
    const LeafCalendar calendar = LeafCalendar::Of(p);
    if (!p.options.LeafOutFromWarmth())
        return {calendar, LeafYear::Of(calendar, yearLength)};
    return WarmthLeafSeason(calendar, yearLength, p.warmthLeafOutDay);
}

} // namespace quilvan
