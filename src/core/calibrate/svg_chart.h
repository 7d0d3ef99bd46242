#pragma once

#include "calibrate/series_date.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan {

// Two small charts as SVG text, for the batch tool, which draws without
// the windows' toolkit: the budget graph's geometry is made for its twelve
// months, and these plot hundreds of days or a bar per field. Plain SVG 1.1
// that any browser or editor shows; texts escaped.

struct Bar {
    std::string label;
    double value = 0;
};

// Horizontal bars from zero, one per entry in the order given, labelled on
// the left, with a value axis along the bottom.
std::string BarChartSvg(std::string_view title, std::string_view axisCaption, std::span<const Bar> bars);

// Simulated against observed over time: the simulated series as a line, the
// observations as dots (a gap draws none). One point per date; the dates
// follow each other day by day or month by month.
struct TimeSeriesChart {
    std::string title;
    std::string axisCaption; // "drainage (cm)"
    std::vector<SeriesDate> dates;
    std::vector<double> simulated;
    std::vector<std::optional<double>> observed;
};
std::string TimeSeriesSvg(const TimeSeriesChart& chart);

// Axis values at round steps (1, 2 or 5 times a power of ten) covering
// [low, high], about `count` of them.
std::vector<double> NiceTicks(double low, double high, int count);

} // namespace quilvan
