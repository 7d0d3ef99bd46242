#pragma once

#include "budget/daily_graph.h"
#include "budget/graph_geometry.h"
#include "calibrate/series_date.h"

#include <optional>
#include <string>
#include <vector>

namespace quilvan {

// Simulated against observed over time, as a picture the graphs' drawing
// paints (the batch tool's calibrate writes it): the simulated series as a
// line, the observations as marks (a gap draws none), a legend naming both,
// the value axis captioned with its unit and the title above. One point per
// date; the dates follow each other day by day or month by month (day 0).
struct FitChartData {
    std::string title;       // UTF-8
    std::string axisCaption; // "drainage (cm)"
    std::vector<SeriesDate> dates;
    std::vector<double> simulated;
    std::vector<std::optional<double>> observed;
    // A flux's axis begins at zero; a store's (soil water) spans its values.
    bool fromZero = true;
};

// With more dates than the plot has pixel columns, each column keeps the
// smallest and largest of both series, so that no peak is lost and decades
// of days stay a small picture.
GraphPicture FitChartGeometry(const FitChartData& data, const DailyGraphLook& look);

} // namespace quilvan
