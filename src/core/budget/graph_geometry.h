#pragma once

#include "budget/budget_quantity.h"
#include "budget/engine_output_entries.h"
#include "budget/graph_scale.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace quilvan {

// The budget graph as lines and texts in twips, from the top left of the
// picture, without any window: the graph window and every export draw this
// one description, so an export is the picture the window shows.

struct Rgb {
    int red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

struct GraphPoint {
    double x = 0, y = 0;
    bool operator==(const GraphPoint&) const = default;
};

struct GraphLine {
    GraphPoint from, to;
    Rgb colour;
    int width = 2; // pixels
    bool dashed = false;
    bool operator==(const GraphLine&) const = default;
};

// How a text stands at its point; only the drawing knows the font's size.
enum class TextPlace {
    TopLeft,          // the top left corner of its line
    TopRight,         // the top right corner
    DigitsMiddleLeft, // x is its left edge, y the middle of its digits
    CentredInBox,     // centred in the box from the point, boxWidth by boxHeight
};

struct GraphText {
    std::string text;
    GraphPoint at;
    TextPlace place = TextPlace::TopLeft;
    double boxWidth = 0, boxHeight = 0;
    bool operator==(const GraphText&) const = default;
};

// What a graph plots: one value per point of its x axis for each quantity,
// with the axis marks to draw. The monthly graph is one such; a graph of one
// point per year fills the same fields.
struct GraphData {
    GraphScale scale;
    std::vector<double> pointX;     // x of each point, left to right
    std::vector<double> xTickX;     // the short marks up from the x axis
    std::vector<GraphText> xLabels; // under the x axis
    std::string caption;            // above the plot ("Year: 2001-2002")
    std::string unitCaption;        // "(cm)", empty when the output names none
    // Every how many units an axis has a tick and a label: at the values that
    // are whole multiples of it (0, 5, 10); 1 for the months, every unit.
    int leftMarkEvery = 1;
    int rightMarkEvery = 1;
    // values[r - 1][i]: BudgetQuantity r at point i.
    std::array<std::vector<double>, kBudgetQuantityCount> values;
};

// The twelve months of one engine output: the months' x, their ticks and
// labels, the year caption, the unit and the LeadingNumber of every month
// slot.
GraphData MonthlyGraphData(const EngineOutputEntries& entries, const GraphScale& scale);

// The annual values of every year (each year's summary block), one point a
// year spread evenly from the first month's x to the last's, with a tick at
// each; scaled by ComputeGraphScale's rules on those values. Labels
// (YearLabel) stand centred under every year when labels labelWidth twips
// wide fit, else under every n-th, the smallest n at which they do; the
// caption spans the first year to the last. Annual sums reach far more units
// than a month's, so each axis marks every n-th unit where a mark a unit
// would crowd.
GraphData YearlyGraphData(std::span<const EngineOutputEntries> years, double labelWidth);

// The frame: axes, ticks and labels, black, drawn before any curve.
struct GraphFrame {
    std::vector<GraphLine> axes; // left axis, x axis, right axis
    std::vector<GraphLine> xTicks;
    std::vector<GraphLine> leftTicks;  // from the top down
    std::vector<GraphLine> rightTicks; // from the top down
    // Each axis label level with the tick of its value, from the top down:
    // the left ones read LeftTop - 1 down to -1 (the x axis stands for -1),
    // the right ones RightTop down to RightBottom.
    std::vector<GraphText> leftLabels;
    std::vector<GraphText> rightLabels;
    std::vector<GraphText> xLabels;
    std::vector<GraphText> captions; // the year caption, then the unit at each axis
};

GraphFrame FrameGeometry(const GraphData& data);

// The curve through values (one per point of data) against the left or the
// right axis.
std::vector<GraphPoint> PlotLeftSeries(const GraphData& data, std::span<const double> values);
std::vector<GraphPoint> PlotRightSeries(const GraphData& data, std::span<const double> values);

// One plotted quantity: its legend stroke, its curve, and the name that
// stands above the stroke (on the window its button; an export prints it).
struct GraphCurve {
    BudgetQuantity quantity{};
    GraphLine legend;
    std::vector<GraphPoint> points;
    Rgb colour;
    int width = 2;
    bool dashed = false;
    GraphText name;
};

// PlotQuantity's geometry: left-axis quantities two pixels wide and solid,
// right-axis ones one pixel wide and dashed. Only for plottable quantities.
GraphCurve CurveGeometry(const GraphData& data, BudgetQuantity quantity);

struct GraphPicture {
    GraphFrame frame;
    std::vector<GraphCurve> curves; // in the order they were plotted
    // Drawn first, under the frame: a hydrograph's daily bars (none on the budget graph).
    std::vector<GraphLine> bars;
    // Drawn last, over the curves: a chart's observations (none on the windows' graphs).
    std::vector<GraphLine> marks;
    // The texts' bytes: Latin-1, as data sets keep theirs, or UTF-8 (the
    // batch tool's charts, whose titles hold Greek letters).
    bool utf8Texts = false;
};

GraphPicture GraphGeometry(const GraphData& data, std::span<const BudgetQuantity> curves);

// How a quantity looks on the graph window: its button (control name,
// caption, place) and the legend stroke just under it. ET PLANT and OUTFLOW
// have no button; they share the stroke, and so the caption and place, of
// TRANSPIRATION and DRAINAGE.
struct QuantityLook {
    const char* control = nullptr;
    const char* caption = nullptr;
    double x = 0, y = 0, width = 0, height = 0; // the button, in twips
    double legendX1 = 0, legendX2 = 0, legendY = 0;
    Rgb legend;
    Rgb curve;
};

// Only for plottable quantities.
const QuantityLook& LookOf(BudgetQuantity quantity);
// Whether the quantity has a button of its own (all but ET PLANT and OUTFLOW).
bool HasButton(BudgetQuantity quantity);

} // namespace quilvan
