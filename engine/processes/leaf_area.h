#pragma once

// Season and leaf area: the summer or winter parameter set and the day's leaf area index, rising, full and
// falling between the four leaf dates.
// Units: days of the year, leaf area in m2 per m2 of ground.
// The engine model's Step 2.

#include "processes/model_types.h"

namespace quilvan {

// What the season and the leaf area read.
struct LeafCalendar {
    int summerStart = 135; // J_s1
    int summerEnd = 289;   // J_s2
    int leafOutStart = 120;
    int leafOutEnd = 150;
    int leafFallStart = 270;
    int leafFallEnd = 300;
    double leafAreaMin = 0;
    double leafAreaMax = 4;
    double canopyCover = 1; // c_f

    static LeafCalendar Of(const ModelParameters& p);
};

struct LeafDay {
    bool summer = false;
    double leafArea = 0;  // LAI, 0 when the canopy is absent
    double phenology = 0; // f_p
    bool canopyAbsent = false;
};

// The calendar's spans in a year of one length, the same on each of its
// days (so a run takes them once, not with every day's leaf area).
struct LeafYear {
    int length = 365;
    int summer = 0;   // days from J_s1 to J_s2
    int leafOut = 0;  // from J_a to J_b
    int fullLeaf = 0; // from J_b to J_c
    int leafFall = 0; // from J_c to J_e

    static LeafYear Of(const LeafCalendar& calendar, int yearLength);
};

// The season and the leaf area of a day of the year.
LeafDay SeasonAndLeafArea(const LeafCalendar& calendar, const LeafYear& year, int dayOfYear);

} // namespace quilvan
