/*
 * Places a day of the year in its season and on a leaf-area curve that rises, holds and falls,
 * measuring dates as distances modulo the year so that periods may cross the year's end.
 */
#include "leaf_area.h"

namespace quilvan {

namespace {

// A C++ remainder takes the dividend's sign: -240 over 365 must become 125.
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

LeafDay SeasonAndLeafArea(const LeafCalendar& c, int dayOfYear, int yearLength)
{
    LeafDay day;
    day.summer = CMod(dayOfYear - c.summerStart, yearLength) <= CMod(c.summerEnd - c.summerStart, yearLength);
    const int l1 = CMod(c.leafOutEnd - c.leafOutStart, yearLength);
    const int l2 = CMod(c.leafFallStart - c.leafOutEnd, yearLength);
    const int l3 = CMod(c.leafFallEnd - c.leafFallStart, yearLength);
    const int t = CMod(dayOfYear - c.leafOutStart, yearLength);
    const double leafRange = c.leafAreaMax - c.leafAreaMin;
    double lai;
    // An empty span is skipped before its division. With leaf-out 120 to 150, day 135 gives half
    // the range.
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
