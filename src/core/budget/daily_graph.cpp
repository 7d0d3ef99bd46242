/*
 * Lays out the daily picture as lines, curves and texts in one coordinate space. DailyPlotSeries
 * first checks the columns and hands out spans into the DailyValues; DailyGraphGeometry then cuts
 * the row range, places the two panels, picks an axis for rain, flows and water from the rows
 * shown, and fills the picture with marks, bars, curves and legends. One DayScale places the days
 * in both panels, so a day stands at the same x in each. The result keeps the plot's edges and row
 * range, from which RowAt finds the row under a position.
 */
#include "budget/daily_graph.h"

#include "budget/graph_pieces.h"

#include "common/number_format.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quilvan {

namespace {

constexpr Rgb kRain{0, 90, 200};
constexpr Rgb kRunoff{220, 0, 0};
constexpr Rgb kDrainage{0, 130, 0};
constexpr std::array<Rgb, 5> kLayers = {Rgb{150, 75, 0}, Rgb{0, 120, 120}, Rgb{120, 0, 160}, Rgb{230, 120, 0},
                                        Rgb{80, 80, 80}};
constexpr double kPixel = kGraphPixel;
constexpr double kTick = kGraphTick;
constexpr double kStroke = kLegendStroke;
constexpr int kLabelChars = 8; // an axis label's room, in digits

using Axis = ValueAxis;

GraphLine Line(double x1, double y1, double x2, double y2, Rgb colour = kGraphBlack, int width = 1)
{
    return PlainLine(x1, y1, x2, y2, colour, width);
}

// Starts from 0, so the result is never negative, even over an empty range; Smallest in the same
// way never rises above 0. The ranges built from them therefore include zero.
double Largest(std::span<const double> values, int first, int last)
{
    double largest = 0;
    for (int i = first; i < last; ++i)
        largest = std::max(largest, values[static_cast<std::size_t>(i)]);
    return largest;
}

double Smallest(std::span<const double> values, int first, int last)
{
    double smallest = 0;
    for (int i = first; i < last; ++i)
        smallest = std::min(smallest, values[static_cast<std::size_t>(i)]);
    return smallest;
}

// Each day's rain hanging from the top; with more rows than pixels, the
// largest of each pixel column.
std::vector<GraphLine> RainBars(std::span<const double> rain, const DayScale& days, const Axis& axis,
                                double top, double bottom)
{
    std::vector<GraphLine> bars;
    const int columns = std::max(1, static_cast<int>(days.width / kPixel));
    const auto depth = [&](double v) {
        return top + (v - axis.low) / (axis.high - axis.low) * (bottom - top);
    };
    const int first = days.first, last = days.first + days.count;
    if (days.count <= columns) {
        const double dayPixels = days.width / days.count / kPixel;
        // A bar covers about 70 percent of its day's room: 183 days over 900 pixels have 4.9
        // pixels each and get bars 3 wide, while 30 days would get 21 and are held to 12.
        const int width = std::clamp(static_cast<int>(dayPixels * 0.7), 1, 12);
        for (int i = first; i < last; ++i)
            if (const double v = rain[static_cast<std::size_t>(i)]; v > 0)
                bars.push_back(Line(days.X(i), top, days.X(i), depth(v), kRain, width));
        return bars;
    }
    // Column c ends before row (c + 1) * count / columns, counted from first: 1000 days over 400
    // columns give rows 0 to 1, then 2 to 4, then 5 to 6. The last column ends at last, so no day
    // is missed. The product is taken in long long, as it may outgrow an int before the division.
    int i = first;
    for (int c = 0; c < columns && i < last; ++c) {
        const int end =
            std::min(last, first + static_cast<int>((static_cast<long long>(c) + 1) * days.count / columns));
        double largest = 0;
        for (int k = i; k < end; ++k)
            largest = std::max(largest, rain[static_cast<std::size_t>(k)]);
        const double x = days.left + (c + 0.5) * days.width / columns;
        if (largest > 0)
            bars.push_back(Line(x, top, x, depth(largest), kRain, 1));
        i = std::max(end, i + 1);
    }
    return bars;
}

// Builds a curve with its legend entry and moves legendX behind that entry, so calls made in turn
// line up from left to right. The name is reckoned at one digit width a character: "Runoff" at 100
// twips a digit takes 600, then a gap of 300 follows.
GraphCurve Curve(std::string name, Rgb colour, std::vector<GraphPoint> points, double& legendX, double rowY,
                 const DailyGraphLook& look)
{
    GraphCurve curve;
    curve.colour = colour;
    curve.width = 2;
    curve.points = std::move(points);
    curve.legend =
        Line(legendX, rowY + look.lineHeight / 2, legendX + kStroke, rowY + look.lineHeight / 2, colour, 2);
    // name is copied and not moved, as the next line still needs its length.
    curve.name = {name, {legendX + kStroke + 60, rowY}, TextPlace::TopLeft};
    legendX += kStroke + 60 + static_cast<double>(name.size()) * look.digitWidth + 300;
    return curve;
}

} // namespace

// The spans in the result borrow from days, which must outlive the series. The first column that
// fails ends the work, and the error from Numbers is passed on as it is.
std::expected<DailySeries, Error> DailyPlotSeries(const DailyValues& days)
{
    DailySeries series;
    series.dates = days.Dates();
    for (auto [name, target] :
         {std::pair{"precipitation_cm", &series.precipitation}, std::pair{"runoff_cm", &series.runoff},
          std::pair{"drainage_cm", &series.drainage}}) {
        const auto values = days.Numbers(name);
        if (!values)
            return std::unexpected(values.error());
        *target = *values;
    }
    // Without this test a file with no layer would pass with an empty water list, and
    // DailyGraphGeometry takes water.front().
    if (days.LayerCount() == 0)
        return std::unexpected(Error{days.FileName(), 0, "has no column water_1_cm"});
    for (int layer = 1; layer <= days.LayerCount(); ++layer) {
        const auto values = days.Numbers("water_" + std::to_string(layer) + "_cm");
        if (!values)
            return std::unexpected(values.error());
        series.water.push_back(*values);
    }
    return series;
}

// Keep these names in step with those DailyPlotSeries reads, or the columns listed are no longer
// the ones drawn. Two layers give five names.
std::vector<std::string> DailyPlotColumns(const DailyValues& days)
{
    std::vector<std::string> names{"precipitation_cm", "runoff_cm", "drainage_cm"};
    for (int layer = 1; layer <= days.LayerCount(); ++layer)
        names.push_back("water_" + std::to_string(layer) + "_cm");
    return names;
}

int DailyGraph::RowAt(double x) const
{
    // An empty range has to leave here, as clamp below needs last - 1 to be no less than first.
    if (last <= first || plotRight <= plotLeft)
        return first;
    const double share = (x - plotLeft) / (plotRight - plotLeft);
    // With 100 rows from 0 between 1000 and 11000, x = 6050 gives a share of 0.505 and row 50. The
    // right edge itself gives 100, which the clamp brings back to 99.
    const int row = first + static_cast<int>(std::floor(share * (last - first)));
    return std::clamp(row, first, last - 1);
}

std::string DailyRangeText(const DailySeries& series, int first, int last)
{
    if (last <= first)
        return {};
    const int count = last - first;
    return DateText(series.dates[static_cast<std::size_t>(first)]) + " to " +
           DateText(series.dates[static_cast<std::size_t>(last - 1)]) + ", " + std::to_string(count) +
           (count == 1 ? " day" : " days");
}

DailyGraph DailyGraphGeometry(const DailySeries& series, int first, int last, const std::string& caption,
                              const DailyGraphLook& look)
{
    DailyGraph graph;
    // first is settled before last because it is last's lower bound: among 10 days, a range from 5
    // to 3 becomes the empty range at 5.
    first = std::clamp(first, 0, static_cast<int>(series.dates.size()));
    last = std::clamp(last, first, static_cast<int>(series.dates.size()));
    graph.first = first;
    graph.last = last;
    const double lh = look.lineHeight;
    const double margin = kLabelChars * look.digitWidth + kTick + 90;
    graph.plotLeft = margin;
    graph.plotRight = std::max(margin + 300, look.width - margin);
    const double hydroTop = 2.8 * lh;
    // The 6.4 line heights are 2.8 above the hydrograph, 1.8 between the panels and 1.8 below the
    // water. At a height of 6000 and lines of 200, room is 4720: the hydrograph runs from 560 to
    // 3156 and the water from 3516 to 5640. The minimum of 600 can make the picture taller than
    // look.height.
    const double room = std::max(600.0, look.height - 6.4 * lh);
    const double hydroBottom = hydroTop + 0.55 * room;
    const double waterTop = hydroBottom + 1.8 * lh;
    const double waterBottom = waterTop + 0.45 * room;
    graph.hydrographTop = hydroTop;
    graph.waterBottom = waterBottom;

    GraphFrame& frame = graph.picture.frame;
    frame.captions.push_back({caption, {graph.plotLeft, 0.25 * lh}, TextPlace::TopLeft});
    PanelBox(frame, graph.plotLeft, graph.plotRight, hydroTop, hydroBottom);
    PanelBox(frame, graph.plotLeft, graph.plotRight, waterTop, waterBottom);
    frame.captions.push_back(
        {"Runoff, drainage (cm)", {graph.plotLeft, hydroTop - 1.2 * lh}, TextPlace::TopLeft});
    frame.captions.push_back(
        {"Precipitation (cm)", {graph.plotRight, hydroTop - 1.2 * lh}, TextPlace::TopRight});
    frame.captions.push_back({"Soil water (cm)", {graph.plotLeft, waterTop - 1.2 * lh}, TextPlace::TopLeft});
    // An empty range keeps its titles and boxes; the code below reads row first and divides by the
    // number of days.
    if (last <= first)
        return graph;

    DayScale days{graph.plotLeft, graph.plotRight - graph.plotLeft, first, last - first};
    // The rain takes the upper half of the hydrograph at most, the flows the lower.
    const Axis rain = NiceAxis(0, 2 * Largest(series.precipitation, first, last));
    const double lowFlow =
        std::min(Smallest(series.runoff, first, last), Smallest(series.drainage, first, last));
    const double highFlow =
        std::max(Largest(series.runoff, first, last), Largest(series.drainage, first, last));
    // Asking for twice the span keeps the flows low in the panel, clear of the rain: flows from 0
    // to 4 cm ask for an axis from 0 to 8.
    const Axis flow = NiceAxis(lowFlow, lowFlow + 2 * (highFlow - lowFlow));
    // Starts from a real value and not from 0, so the axis follows the range the water moves in:
    // 18 to 32 cm over all layers asks for just that.
    double lowWater = series.water.front()[static_cast<std::size_t>(first)], highWater = lowWater;
    for (const auto& layer : series.water)
        for (int i = first; i < last; ++i) {
            lowWater = std::min(lowWater, layer[static_cast<std::size_t>(i)]);
            highWater = std::max(highWater, layer[static_cast<std::size_t>(i)]);
        }
    const Axis water = NiceAxis(lowWater, highWater);

    AxisMarks(frame, flow, graph.plotLeft, true, hydroTop, hydroBottom, lh);
    // The rain's axis reads downward from the top.
    AxisMarks(frame, rain, graph.plotRight, false, hydroTop, hydroBottom, lh);
    // Mirrors each tick about the panel's middle: between 560 and 3156, a tick at 3156 goes to
    // 560.
    for (GraphLine& tick : frame.rightTicks)
        tick.from.y = tick.to.y = hydroTop + hydroBottom - tick.from.y;
    // A label hangs down from its y, so the mirrored point is its lower edge, and one line height
    // leads back to the upper one.
    for (GraphText& label : frame.rightLabels)
        label.at.y = hydroTop + hydroBottom - label.at.y - lh;
    AxisMarks(frame, water, graph.plotLeft, true, waterTop, waterBottom, lh);
    TimeMarks(frame, series.dates, days, std::array{hydroBottom, waterBottom}, look);

    graph.picture.bars = RainBars(series.precipitation, days, rain, hydroTop, hydroBottom);
    // The legends, in a row above each panel, between its axis titles.
    double legendX = graph.plotLeft + 22 * look.digitWidth;
    // The 22 digit widths above clear the left axis title, which has 21 characters.
    const double hydroLegendY = hydroTop - 1.2 * lh;
    // The rain's legend sample goes in among the bars, so picture.bars holds one line more than
    // RainBars returned.
    graph.picture.bars.push_back(Line(legendX + kStroke / 2, hydroLegendY + 0.15 * lh, legendX + kStroke / 2,
                                      hydroLegendY + 0.85 * lh, kRain, 8));
    frame.captions.push_back({"Precipitation", {legendX + kStroke + 60, hydroLegendY}, TextPlace::TopLeft});
    // Steps on as Curve does, with 13 for the letters of "Precipitation"; change both together.
    legendX += kStroke + 60 + 13 * look.digitWidth + 300;
    auto& curves = graph.picture.curves;
    curves.push_back(Curve("Runoff", kRunoff, LinePoints(series.runoff, days, flow, hydroTop, hydroBottom),
                           legendX, hydroLegendY, look));
    curves.push_back(Curve("Drainage", kDrainage,
                           LinePoints(series.drainage, days, flow, hydroTop, hydroBottom), legendX,
                           hydroLegendY, look));
    // The water panel starts a legend row of its own, behind a title of 15 characters.
    legendX = graph.plotLeft + 18 * look.digitWidth;
    // The colours repeat after five layers: layer 6 has k = 5 and takes the first colour again.
    for (std::size_t k = 0; k < series.water.size(); ++k)
        curves.push_back(Curve("Layer " + std::to_string(k + 1), kLayers[k % kLayers.size()],
                               LinePoints(series.water[k], days, water, waterTop, waterBottom), legendX,
                               waterTop - 1.2 * lh, look));
    return graph;
}

} // namespace quilvan
