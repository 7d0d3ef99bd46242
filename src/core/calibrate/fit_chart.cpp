/*
 * Lays out the chart of simulated against observed as a GraphPicture; it computes positions and
 * paints nothing. The plot box is fixed first, then the value axis is taken from the finite values
 * of both series, then come the legend, the time marks, the curve and the observation marks. Curve
 * and marks share one DayScale and one ValueAxis, which keeps a date and a value at the same place
 * for both. Without any dates the picture ends after the legend.
 */
#include "calibrate/fit_chart.h"

#include "budget/graph_pieces.h"

#include <algorithm>
#include <cmath>

namespace quilvan {

namespace {

constexpr Rgb kSimulated{220, 0, 0};
constexpr Rgb kObserved{0, 90, 200};
constexpr double kMarkHalf = 2 * kGraphPixel; // a mark is a square four pixels wide
constexpr int kLabelChars = 8;                // an axis label's room, in digits

GraphLine Mark(double x, double y)
{
    return PlainLine(x - kMarkHalf, y, x + kMarkHalf, y, kObserved, 4);
}

// A mark at each observation; with more dates than pixel columns, at the
// smallest and the largest observation of each column that has any.
std::vector<GraphLine> ObservedMarks(const std::vector<std::optional<double>>& observed, const DayScale& days,
                                     const ValueAxis& axis, double top, double bottom)
{
    // The observations are indexed without a check, so observed must hold at least days.first +
    // days.count entries.
    std::vector<GraphLine> marks;
    const auto y = [&](double v) { return axis.Y(v, top, bottom); };
    const int last = days.first + days.count;
    // The switch comes at more than two dates a column. As a column draws two marks at most, the
    // picture holds no more than twice as many marks as columns either way.
    if (days.count <= 2 * days.Columns()) {
        for (int i = days.first; i < last; ++i)
            if (const auto& v = observed[static_cast<std::size_t>(i)])
                marks.push_back(Mark(days.X(i), y(*v)));
        return marks;
    }
    int i = days.first;
    for (int c = 0; c < days.Columns() && i < last; ++c) {
        const int end = days.ColumnEnd(c);
        std::optional<double> low, high;
        for (int k = i; k < end; ++k)
            if (const auto& v = observed[static_cast<std::size_t>(k)]) {
                // value_or lets the column's first observation start both extremes. In a column of
                // gaps they stay empty, and nothing is drawn.
                low = std::min(low.value_or(*v), *v);
                high = std::max(high.value_or(*v), *v);
            }
        if (low) {
            marks.push_back(Mark(days.ColumnX(c), y(*low)));
            // A single observation, or several equal ones, gives one mark and not two on the same
            // spot.
            if (*high != *low)
                marks.push_back(Mark(days.ColumnX(c), y(*high)));
        }
        // The next column starts no earlier than this one's end, so no date is counted in two
        // columns.
        i = std::max(end, i + 1);
    }
    return marks;
}

} // namespace

GraphPicture FitChartGeometry(const FitChartData& data, const DailyGraphLook& look)
{
    GraphPicture picture;
    picture.utf8Texts = true;
    GraphFrame& frame = picture.frame;
    const double lh = look.lineHeight, dw = look.digitWidth;
    const double left = kLabelChars * dw + kGraphTick + 90;
    // The plot keeps a width of at least 300 and a height of at least 600, however small the
    // look's size is; the picture may then reach beyond that size.
    const double right = std::max(left + 300, look.width - 3 * dw);
    const double top = 3.2 * lh;
    const double bottom = std::max(top + 600, look.height - 2 * lh);
    frame.captions.push_back({data.title, {0, 0.4 * lh}, TextPlace::CentredInBox, look.width, lh});
    frame.captions.push_back({data.axisCaption, {left, top - 1.3 * lh}, TextPlace::TopLeft});
    PanelBox(frame, left, right, top, bottom);

    // Series of unequal length are cut to the shortest, which keeps every index below n valid in
    // all three.
    const std::size_t n = std::min({data.dates.size(), data.simulated.size(), data.observed.size()});
    std::optional<double> low, high;
    // Starting both extremes at zero keeps zero on the axis: values from 2 to 5 give the span 0 to
    // 5, and negative values still extend it downwards.
    if (data.fromZero)
        low = high = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // A gap is replaced by the simulated value of its date, which is in the span already and
        // so changes nothing.
        for (const double v : {data.simulated[i], data.observed[i].value_or(data.simulated[i])})
            if (std::isfinite(v)) {
                low = std::min(low.value_or(v), v);
                high = std::max(high.value_or(v), v);
            }
    }
    const ValueAxis axis = NiceAxis(low.value_or(0), high.value_or(0));
    AxisMarks(frame, axis, left, true, top, bottom, lh);

    // The legend, in the row above the plot at its right end.
    const double rowY = top - 1.3 * lh;
    // Both entries' widths are taken off the right edge. The first bracket is the width of the
    // "simulated" entry and must equal the step added to legendX further down, or the second entry
    // no longer ends where it should.
    double legendX = right - (kLegendStroke + 60 + 10 * dw + 300) - (2 * kMarkHalf + 60 + 9 * dw);
    GraphCurve simulated;
    simulated.colour = kSimulated;
    simulated.width = 2;
    simulated.legend =
        PlainLine(legendX, rowY + lh / 2, legendX + kLegendStroke, rowY + lh / 2, kSimulated, 2);
    simulated.name = {"simulated", {legendX + kLegendStroke + 60, rowY}, TextPlace::TopLeft};
    legendX += kLegendStroke + 60 + 10 * dw + 300;
    picture.marks.push_back(Mark(legendX + kMarkHalf, rowY + lh / 2));
    frame.captions.push_back({"observed", {legendX + 2 * kMarkHalf + 60, rowY}, TextPlace::TopLeft});
    // Returning here leaves a frame with axis and legend, and keeps dates.front() below from being
    // called on an empty vector.
    if (n == 0) {
        picture.curves.push_back(std::move(simulated));
        return picture;
    }

    const DayScale days{left, right - left, 0, static_cast<int>(n)};
    // The first date decides for the whole series; the dates are not checked for being of one
    // kind.
    const bool monthly = data.dates.front().day == 0;
    std::vector<DailyDate> dates;
    dates.reserve(n);
    // A month has day 0, which is no day of the calendar, so 2001-03 is passed on as 2001-03-01.
    for (std::size_t i = 0; i < n; ++i)
        dates.push_back({data.dates[i].year, data.dates[i].month, monthly ? 1 : data.dates[i].day});
    const std::array bottoms{bottom};
    TimeMarks(frame, dates, days, bottoms, look, monthly);
    simulated.points = LinePoints(std::span(data.simulated).first(n), days, axis, top, bottom);
    picture.curves.push_back(std::move(simulated));
    auto marks = ObservedMarks(data.observed, days, axis, top, bottom);
    picture.marks.insert(picture.marks.end(), marks.begin(), marks.end());
    return picture;
}

} // namespace quilvan
