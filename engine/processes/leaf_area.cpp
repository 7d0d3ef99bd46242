// Season and leaf area: the summer or winter parameter set and the day's leaf area index, rising, full and
// falling between the four leaf dates.
// Units: days of the year, leaf area in m2 per m2 of ground.
// The engine model's Step 2.

#include "processes/leaf_area.h"

namespace quilvan {

namespace {

int CMod(int a, int n)
{
    return ((a % n) + n) % n;
}

} // namespace

LeafCalendar LeafCalendar::Of(const ModelParameters& p)
{
    return {p.summerStart, p.summerEnd,   p.leafOutStart, p.leafOutEnd, p.leafFallStart,
            p.leafFallEnd, p.leafAreaMin, p.leafAreaMax,  p.canopyCover};
}

LeafYear LeafYear::Of(const LeafCalendar& c, int yearLength)
{
    return {yearLength, CMod(c.summerEnd - c.summerStart, yearLength),
            CMod(c.leafOutEnd - c.leafOutStart, yearLength), CMod(c.leafFallStart - c.leafOutEnd, yearLength),
            CMod(c.leafFallEnd - c.leafFallStart, yearLength)};
}

LeafDay SeasonAndLeafArea(const LeafCalendar& c, const LeafYear& year, int dayOfYear)
{
    LeafDay day;
    day.summer = CMod(dayOfYear - c.summerStart, year.length) <= year.summer;
    const int l1 = year.leafOut;
    const int l2 = year.fullLeaf;
    const int l3 = year.leafFall;
    const int t = CMod(dayOfYear - c.leafOutStart, year.length);
    const double leafRange = c.leafAreaMax - c.leafAreaMin;
    double lai;
    if (t < l1)
        lai = c.leafAreaMin + leafRange * t / l1;
    else if (t < l1 + l2)
        lai = c.leafAreaMax;
    else if (t < l1 + l2 + l3)
        lai = c.leafAreaMax - leafRange * (t - l1 - l2) / l3;
    else
        lai = c.leafAreaMin;
    day.phenology = leafRange == 0 ? 1.0 : (lai - c.leafAreaMin) / leafRange;
    day.canopyAbsent = c.canopyCover < 0.01;
    day.leafArea = day.canopyAbsent ? 0.0 : lai;
    return day;
}

} // namespace quilvan
