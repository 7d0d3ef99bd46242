#pragma once

// Leaf-out from warmth: the leaves start to unfold on the day the warmth summed since the year's restart
// reaches a threshold. Units: temperatures in degrees C, warmth in degree days (C d), dates as days of the
// year. After Cannell and Smith (1983), thermal time to budburst; the engine model's section 6.5.

#include "processes/leaf_area.h"

#include <optional>
#include <span>

namespace quilvan {

// The day the degree-day sum restarts: 1 January north of the equator, 1
// July (day 182, or 183 in a leap year) south of it.
int DegreeDayRestart(double latitude, int yearLength);

struct WarmthLeafOut {
    std::optional<int> day; // J_a*, none when the threshold is not reached before leaf fall
    double sum = 0;         // the degree days summed up to that day, or up to leaf fall
};

// Sums max(0, T - base) day by day from the restart day (temperature holds
// the mean temperature of day J of the year at J - 1, one value a day) and
// gives the first day the sum reaches threshold, unless leaf fall (day
// leafFallStart) comes first.
WarmthLeafOut WarmthLeafOutDay(std::span<const double> temperature, double latitude, double threshold,
                               double base, int leafFallStart);

// The leaf calendar of a year whose leaves start on day start: the rise as
// long as the calendar's (LeafOutEnd - LeafOutStart) but ending no later
// than leaf fall, full leaf to leaf fall, leaf fall unchanged; with no
// start, the least leaf area all year. The summer season stays.
struct LeafSeason {
    LeafCalendar calendar;
    LeafYear year;
};
LeafSeason WarmthLeafSeason(const LeafCalendar& calendar, int yearLength, std::optional<int> start);

// The year's leaf calendar: the data set's, or with leaf-out from warmth
// the one that starts on the year's leaf-out day.
LeafSeason LeafSeasonOf(const ModelParameters& p, int yearLength);

} // namespace quilvan
