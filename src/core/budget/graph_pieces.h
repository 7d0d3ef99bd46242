#pragma once

#include "budget/daily_file.h"
#include "budget/daily_graph.h"
#include "budget/graph_geometry.h"

#include <array>
#include <span>
#include <vector>

namespace quilvan {

// The pieces the graphs of many points over time are built from: the daily
// view's and the batch tool's charts share them, so that their axes, frames
// and time marks read alike.

inline constexpr Rgb kGraphBlack{0, 0, 0};
inline constexpr double kGraphPixel = 15;    // twips
inline constexpr double kGraphTick = 60;     // the length of a tick
inline constexpr double kLegendStroke = 240; // a legend's stroke

// A value axis at round steps.
struct ValueAxis {
    double low = 0, high = 1, step = 0.2;
    int decimals = 1;
    // y of value in a panel from top to bottom (low at the bottom).
    double Y(double value, double top, double bottom) const
    {
        return bottom - (value - low) / (high - low) * (bottom - top);
    }
};

// Round steps of 1, 2 or 5 times a power of ten, about five of them, from
// a multiple of the step at or below low to one at or above high; the
// decimals a label needs to tell them apart.
ValueAxis NiceAxis(double low, double high);

GraphLine PlainLine(double x1, double y1, double x2, double y2, Rgb colour = kGraphBlack, int width = 1);

// The marks of a value axis: ticks inward from x, labels outside it.
void AxisMarks(GraphFrame& frame, const ValueAxis& axis, double x, bool left, double top, double bottom,
               double lineHeight);

// A panel's four sides.
void PanelBox(GraphFrame& frame, double left, double right, double top, double bottom);

// x of the middle of row i.
struct DayScale {
    double left = 0, width = 0;
    int first = 0, count = 1;
    double X(double i) const { return left + (i - first + 0.5) * width / count; }
    double Edge(int i) const { return left + static_cast<double>(i - first) * width / count; }
    // The pixel columns of the plot.
    int Columns() const;
    // The rows of pixel column c, [first, end).
    int ColumnEnd(int c) const;
    double ColumnX(int c) const;
};

// The points of a line through the rows; with more rows than pixels, each
// pixel column keeps its smallest and its largest value in their order.
std::vector<GraphPoint> LinePoints(std::span<const double> values, const DayScale& days,
                                   const ValueAxis& axis, double top, double bottom);

// The ticks up from each bottom and the labels under the last, at the
// starts of days, months or years, whichever the span shown needs; labels
// are left out in even steps where they would crowd. Rows of whole months
// (monthly) are marked by months or years, never by days.
void TimeMarks(GraphFrame& frame, std::span<const DailyDate> dates, const DayScale& days,
               std::span<const double> bottoms, const DailyGraphLook& look, bool monthly = false);

} // namespace quilvan
