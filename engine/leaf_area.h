#pragma once

#include "model_input.h"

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

// The season and the leaf area of a day of the year.
LeafDay SeasonAndLeafArea(const LeafCalendar& calendar, int dayOfYear, int yearLength);

} // namespace quilvan
