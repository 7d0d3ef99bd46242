/*
 * Supplies the parts from which time-series graphs are put together: rounded value axes, panel
 * boxes, thinned curves and calendar marks. NiceAxis picks the axis range, which AxisMarks and
 * LinePoints both turn into heights through the same top and bottom, so a curve matches its marks
 * when they get equal arguments. DayScale does the same for x: LinePoints and TimeMarks read one
 * day range from it. The frame functions append to the GraphFrame they are given, so several
 * panels can share one.
 */
#include "budget/graph_pieces.h"

#include "common/number_format.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quilvan {

namespace {

constexpr int kMaxAxisMarks = 40;
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

enum class TickUnit { Day, Month, Year };

} // namespace

// Aims at about five steps of 1, 2, 5 or 10 times a power of ten and widens the range to whole
// steps. For 0 to 37, raw is 7.4, the step 10 and the axis 0 to 40. For 0 to 0.8, raw is 0.16, the
// step 0.2 and the labels get one decimal.
ValueAxis NiceAxis(double low, double high)
{
    if (!std::isfinite(low) || !std::isfinite(high))
        low = 0, high = 1;
    // An empty or reversed range becomes one unit long, which keeps raw positive for the
    // logarithm.
    if (!(high > low))
        high = low + 1;
    const double raw = (high - low) / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    ValueAxis axis;
    axis.step = (norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10) * magnitude;
    // The small tolerance stops rounding noise from pushing a bound that already lies on a step
    // out by a whole further step.
    axis.low = std::floor(low / axis.step + 1e-9) * axis.step;
    axis.high = std::ceil(high / axis.step - 1e-9) * axis.step;
    if (!(axis.high > axis.low))
        axis.high = axis.low + axis.step;
    axis.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(axis.step) + 1e-9)));
    return axis;
}

GraphLine PlainLine(double x1, double y1, double x2, double y2, Rgb colour, int width)
{
    return {{x1, y1}, {x2, y2}, colour, width, false};
}

void AxisMarks(GraphFrame& frame, const ValueAxis& axis, double x, bool left, double top, double bottom,
               double lineHeight)
{
    // Counts intervals, so the loop draws one mark more: 0 to 40 by 10 gives four intervals and
    // five marks.
    const int count =
        std::min(kMaxAxisMarks, static_cast<int>(std::llround((axis.high - axis.low) / axis.step)));
    for (int k = 0; k <= count; ++k) {
        // Multiplying from axis.low avoids the error that repeated adding would build up.
        const double value = axis.low + k * axis.step;
        const double y = axis.Y(value, top, bottom);
        (left ? frame.leftTicks : frame.rightTicks)
            .push_back(PlainLine(x, y, left ? x + kGraphTick : x - kGraphTick, y));
        // Ticks point into the plot and labels stand outside it, so left labels end at their point
        // and right ones begin there.
        GraphText label{FormatFixed(value, axis.decimals),
                        {left ? x - kGraphTick : x + kGraphTick, y - lineHeight / 2},
                        left ? TextPlace::TopRight : TextPlace::TopLeft};
        (left ? frame.leftLabels : frame.rightLabels).push_back(std::move(label));
    }
}

void PanelBox(GraphFrame& frame, double left, double right, double top, double bottom)
{
    frame.axes.push_back(PlainLine(left, top, left, bottom));
    frame.axes.push_back(PlainLine(left, bottom, right, bottom));
    frame.axes.push_back(PlainLine(right, top, right, bottom));
    frame.axes.push_back(PlainLine(left, top, right, top));
}

int DayScale::Columns() const
{
    // At least one column, since the other column methods divide by this number.
    return std::max(1, static_cast<int>(width / kGraphPixel));
}

int DayScale::ColumnEnd(int c) const
{
    // Multiplying before dividing spreads the remainder over the columns: 1000 days in 300 columns
    // end at day 3 for column 0 and day 10 for column 2. The long long keeps the product from
    // overflowing.
    return std::min(first + count,
                    first + static_cast<int>((static_cast<long long>(c) + 1) * count / Columns()));
}

double DayScale::ColumnX(int c) const
{
    return left + (c + 0.5) * width / Columns();
}

// Draws every day while there are at most two per column, and beyond that just each column's
// lowest and highest day, so short peaks survive the thinning. The values are indexed by day
// number, not from days.first, and must reach the end of the range.
std::vector<GraphPoint> LinePoints(std::span<const double> values, const DayScale& days,
                                   const ValueAxis& axis, double top, double bottom)
{
    std::vector<GraphPoint> points;
    const int columns = days.Columns();
    const int first = days.first, last = days.first + days.count;
    const auto y = [&](double v) { return axis.Y(v, top, bottom); };
    if (days.count <= 2 * columns) {
        points.reserve(static_cast<std::size_t>(days.count));
        for (int i = first; i < last; ++i)
            points.push_back({days.X(i), y(values[static_cast<std::size_t>(i)])});
        return points;
    }
    points.reserve(2 * static_cast<std::size_t>(columns));
    int i = first;
    for (int c = 0; c < columns && i < last; ++c) {
        const int end = days.ColumnEnd(c);
        int low = i, high = i;
        for (int k = i; k < end; ++k) {
            if (values[static_cast<std::size_t>(k)] < values[static_cast<std::size_t>(low)])
                low = k;
            if (values[static_cast<std::size_t>(k)] > values[static_cast<std::size_t>(high)])
                high = k;
        }
        const double x = days.ColumnX(c);
        // The two extremes go in by date, so the line runs through them in the order they
        // happened; a column of equal values gives one point.
        const int a = std::min(low, high), b = std::max(low, high);
        points.push_back({x, y(values[static_cast<std::size_t>(a)])});
        if (b != a)
            points.push_back({x, y(values[static_cast<std::size_t>(b)])});
        i = std::max(end, i + 1);
    }
    return points;
}

void TimeMarks(GraphFrame& frame, std::span<const DailyDate> dates, const DayScale& days,
               std::span<const double> bottoms, const DailyGraphLook& look, bool monthly)
{
    // In monthly data an entry is a month, so 36 means three years, much like the 3 * 366 days of
    // daily data.
    const TickUnit unit = monthly                 ? (days.count <= 36 ? TickUnit::Month : TickUnit::Year)
                          : days.count <= 62      ? TickUnit::Day
                          : days.count <= 3 * 366 ? TickUnit::Month
                                                  : TickUnit::Year;
    std::vector<int> starts;
    for (int i = days.first; i < days.first + days.count; ++i) {
        const DailyDate& d = dates[static_cast<std::size_t>(i)];
        const DailyDate* before = i > days.first ? &dates[static_cast<std::size_t>(i - 1)] : nullptr;
        bool start = false;
        switch (unit) {
        case TickUnit::Day:
            start = true;
            break;
        case TickUnit::Month:
            // The first entry has no predecessor to compare with and counts as a start only on the
            // 1st: a range from 15 March has its first mark on 1 April.
            start = before ? d.month != before->month : d.day == 1;
            break;
        case TickUnit::Year:
            start = before ? d.year != before->year : d.month == 1 && d.day == 1;
            break;
        }
        if (start)
            starts.push_back(i);
    }
    for (const int i : starts)
        for (const double bottom : bottoms)
            frame.xTicks.push_back(PlainLine(days.Edge(i), bottom, days.Edge(i), bottom - kGraphTick));
    if (starts.empty())
        return;
    const auto text = [&](int i) {
        const DailyDate& d = dates[static_cast<std::size_t>(i)];
        switch (unit) {
        case TickUnit::Day:
            return std::to_string(d.day) + " " + kMonths[d.month - 1];
        case TickUnit::Month:
            // The year is written at each January and at the first mark, so a range starting in
            // October still names its year.
            return d.month == 1 || i == starts.front()
                       ? std::string(kMonths[d.month - 1]) + " " + std::to_string(d.year)
                       : std::string(kMonths[d.month - 1]);
        case TickUnit::Year:
            break;
        }
        return std::to_string(d.year);
    };
    // Room in digit widths for the longest text plus one spare: "2001" needs 5, "Jan 2001" 9 and
    // "31 Dec" 7.
    const double room = (unit == TickUnit::Year ? 5 : unit == TickUnit::Month ? 9 : 7) * look.digitWidth;
    // The average distance between starts in twips; a lone start has the whole width.
    const double spacing = days.width / days.count *
                           (starts.size() > 1 ? static_cast<double>(starts.back() - starts.front()) /
                                                    static_cast<double>(starts.size() - 1)
                                              : days.count);
    static constexpr int kSteps[] = {1, 2, 3, 4, 5, 6, 10, 12, 20, 25, 50, 100};
    int every = kSteps[std::size(kSteps) - 1];
    // Takes the smallest step that gives a label enough room: starts 20 apart with a room of 90
    // need every fifth. If none suffices, 100 stays.
    for (const int step : kSteps)
        if (spacing * step >= room) {
            every = step;
            break;
        }
    const double y = bottoms.back() + 0.25 * look.lineHeight;
    for (std::size_t k = 0; k < starts.size(); k += static_cast<std::size_t>(every)) {
        // A day's label stands under the day, a month's or a year's in its middle.
        const int end = k + 1 < starts.size() ? starts[k + 1] : days.first + days.count;
        const double x =
            unit == TickUnit::Day ? days.X(starts[k]) : (days.Edge(starts[k]) + days.Edge(end)) / 2;
        frame.xLabels.push_back(
            {text(starts[k]), {x - room / 2, y}, TextPlace::CentredInBox, room, look.lineHeight});
    }
}

} // namespace quilvan
