/*
 * Turns engine output into a window-independent picture of the budget graph. MonthlyGraphData or
 * YearlyGraphData first fills a GraphData, which settles the x positions, the x labels and the
 * captions. FrameGeometry and CurveGeometry then read it, and both take their heights from the
 * GraphScale it carries, so the scale has to be in place before either runs. GraphGeometry calls
 * the two in turn and leaves out quantities that cannot be plotted.
 */
#include "budget/graph_geometry.h"

#include "budget/budget_years.h"
#include "budget/plot_frame.h"

#include "common/leading_number.h"

#include <algorithm>
#include <cmath>

namespace quilvan {

namespace {

constexpr double kLeftAxisX = 800, kRightAxisX = 8540, kAxisEndX = 8520;
constexpr double kLeftTickEndX = 850, kRightTickX = 8470;
constexpr double kXTickTopY = 4850;
constexpr double kLeftLabelX = 510, kRightLabelX = 8620;
// The inner months lie at 800 + 704 * k, while the first and last stand 5 twips inside the
// vertical axes at 800 and 8540, so a curve's ends do not fall on an axis line.
constexpr double kMonthX[kMonthCount] = {805,  1504, 2208, 2912, 3616, 4320,
                                         5024, 5728, 6432, 7136, 7840, 8535};
constexpr double kMonthLabelY = 4960;
// Two year labels keep at least this gap between them.
constexpr double kYearLabelGap = 120;
constexpr GraphPoint kYearCaptionAt{500, 70};
// The unit captions stand at the top of each axis, inside the frame, under
// the year caption's line.
constexpr double kUnitCaptionTop = 240, kLeftUnitX = 870, kRightUnitRightX = 8470;
// Loops over ticks and labels stop here, so that an absurd engine output (a
// right range of a billion units) cannot freeze the window.
constexpr int kMaxAxisMarks = 200;
constexpr Rgb kBlack{0, 0, 0};

// Indexed by row number - 1; BALANCE has no entry.
const QuantityLook kQuantities[kBudgetQuantityCount - 1] = {
    {"cmdPrecip", "Precipitation", 360, 5280, 1215, 375, 375, 1545, 5680, {255, 0, 0}, {255, 0, 0}},
    {"cmdInf", "Infiltration", 360, 5760, 1215, 375, 375, 1545, 6160, {0, 0, 255}, {0, 0, 255}},
    {"cmdInt", "Intercept-Et", 1800, 5280, 1215, 375, 1815, 2985, 5680, {80, 80, 80}, {80, 80, 80}},
    {"Command11", "Intercep-store", 7560, 6240, 1335, 375, 7575, 8865, 6640, {0, 120, 120}, {0, 120, 120}},
    {"Command5",
     "Transpiration/Plant Et",
     2400,
     6240,
     2055,
     375,
     2415,
     4440,
     6640,
     {0, 120, 120},
     {0, 120, 120}},
    {"Command8", "Net Rz Drain", 6120, 5760, 1215, 375, 6135, 7295, 6160, {0, 120, 120}, {0, 120, 120}},
    {"Command1", "Rootuptake1", 1800, 5760, 1215, 375, 1815, 2985, 6160, {0, 225, 255}, {0, 255, 255}},
    {"Command3", "Rootuptake2", 3240, 5760, 1215, 375, 3255, 4425, 6160, {225, 255, 0}, {255, 255, 0}},
    {"Command9", "Flux Between", 7560, 5760, 1335, 375, 7575, 8865, 6160, {0, 0, 0}, {0, 0, 0}},
    {"Command7", "Soil Evap", 7560, 5280, 1335, 375, 7575, 8865, 5680, {0, 0, 255}, {0, 0, 255}},
    {}, // ET PLANT: drawn as TRANSPIRATION
    {"Command2", "Total Et", 3240, 5280, 1215, 375, 3255, 4425, 5680, {120, 255, 120}, {120, 255, 120}},
    {"Command10", "Runoff", 6120, 6240, 1215, 375, 6135, 7295, 6640, {0, 225, 255}, {0, 255, 255}},
    {"Command4", "Drainage/Outflow", 360, 6240, 1935, 375, 375, 2265, 6640, {0, 5, 0}, {0, 5, 0}},
    {}, // OUTFLOW: drawn as DRAINAGE
    {"Command6", "Soil Storage", 6120, 5280, 1215, 375, 6135, 7295, 5680, {255, 0, 0}, {255, 0, 0}},
};

GraphLine Black(double x1, double y1, double x2, double y2)
{
    return {{x1, y1}, {x2, y2}, kBlack, 2, false};
}

// Whole numbers as they are printed: a blank in place of a plus sign, and a
// blank behind.
std::string PrintedNumber(double value)
{
    // 5 becomes " 5 " and -1 becomes "-1 ", so the digits of both start one character in.
    const long long whole = std::llround(value);
    return (whole < 0 ? std::to_string(whole) : " " + std::to_string(whole)) + ' ';
}

int MarkCount(double count)
{
    // A scale that is infinite, not a number or negative yields no marks at all.
    if (!std::isfinite(count) || count < 0)
        return 0;
    // A part unit counts as a whole one, so 12.3 gives 13. The cap is applied while the count is
    // still a double, because converting a huge double to int would be undefined.
    return static_cast<int>(std::min<double>(std::ceil(count), kMaxAxisMarks));
}

// Pairs value i with point i and stops at the shorter of the two lists, so surplus values are
// dropped and missing ones shorten the curve.
std::vector<GraphPoint> Series(const GraphData& data, std::span<const double> values, bool right)
{
    std::vector<GraphPoint> points;
    const std::size_t count = std::min(values.size(), data.pointX.size());
    for (std::size_t i = 0; i < count; ++i)
        points.push_back(
            {data.pointX[i], right ? data.scale.RightY(values[i]) : data.scale.LeftY(values[i])});
    return points;
}

} // namespace

GraphData MonthlyGraphData(const EngineOutputEntries& entries, const GraphScale& scale)
{
    GraphData data;
    data.scale = scale;
    data.pointX.assign(std::begin(kMonthX), std::end(kMonthX));
    // Ticks between the months, none at either axis.
    for (int k = 1; k <= kMonthCount - 2; ++k)
        data.xTickX.push_back(kLeftAxisX + 704.0 * k);
    // Labels are placed by their top left corner, so each starts about 180 twips left of its
    // month: month 2 at 1324 for a point at 1504.
    for (int m = 1; m <= kMonthCount; ++m)
        data.xLabels.push_back({std::string(MonthName(entries, m)), {620 + 704.0 * (m - 1), kMonthLabelY}});
    data.caption = YearCaption(entries);
    data.unitCaption = UnitCaption(entries);
    // Each quantity gets twelve values in month order, matching pointX index by index, which
    // Series relies on.
    for (const BudgetQuantity quantity : kBudgetQuantities) {
        auto& values = data.values[static_cast<std::size_t>(RowNumber(quantity) - 1)];
        for (int m = 1; m <= kMonthCount; ++m)
            values.push_back(MonthValue(entries, quantity, m));
    }
    return data;
}

GraphData YearlyGraphData(std::span<const EngineOutputEntries> years, double labelWidth)
{
    GraphData data;
    const std::size_t count = years.size();
    const double first = kMonthX[0], last = kMonthX[kMonthCount - 1];
    // A single year stands at the first month's x, which also avoids dividing by count - 1 = 0.
    // Three years stand at 805, 4670 and 8535.
    for (std::size_t k = 0; k < count; ++k)
        data.pointX.push_back(count < 2 ? first
                                        : first + (last - first) * static_cast<double>(k) /
                                                      static_cast<double>(count - 1));
    data.xTickX = data.pointX;
    // With fewer than two years there is no second point to measure from, so the full width serves
    // as spacing and every comes from a non-zero divisor.
    const double spacing = count < 2 ? last - first : data.pointX[1] - data.pointX[0];
    // Example: 21 years lie 386.5 twips apart; labels 400 wide need 520 with the gap, 520 / 386.5
    // is 1.35, so every second year is labelled. The lower bound of 1 keeps the label loop below
    // moving.
    const auto every = static_cast<std::size_t>(
        std::max(1.0, std::ceil((std::max(0.0, labelWidth) + kYearLabelGap) / spacing)));
    for (std::size_t k = 0; k < count; k += every)
        data.xLabels.push_back({YearLabel(years[k]), {data.pointX[k] - labelWidth / 2, kMonthLabelY}});
    // front() and back() need at least one year; without any, both captions stay empty.
    if (count > 0) {
        data.caption = "Years: " + YearLabel(years.front()) + "-" + YearLabel(years.back());
        data.unitCaption = UnitCaption(years.front());
    }
    std::vector<double> left, right;
    for (const BudgetQuantity quantity : kBudgetQuantities) {
        auto& values = data.values[static_cast<std::size_t>(RowNumber(quantity) - 1)];
        for (const auto& year : years)
            values.push_back(LeadingNumber(SummaryValueText(year, quantity)));
        // The values are pooled by axis, so each axis is scaled over all its quantities and years
        // together. A quantity in neither group would keep its values without influencing the
        // scale.
        if (std::ranges::find(kLeftScaleQuantities, quantity) != kLeftScaleQuantities.end())
            left.insert(left.end(), values.begin(), values.end());
        if (IsRightAxisQuantity(quantity))
            right.insert(right.end(), values.begin(), values.end());
    }
    // Has to follow the loop, since the scale depends on the complete pools.
    data.scale = ComputeGraphScale(left, right);
    // At most about this many marks an axis, at 1, 2, 5, 10, 20, ... units.
    constexpr double kMostMarks = 25;
    // Tries 1, 2, 5, 10, 20, 50 and so on, and takes the first that leaves at most 25 marks: for
    // 60 units, 1 gives 60 and 2 gives 30, so 5 with 12 marks is chosen. The billion limit ends
    // the search for infinite or NaN units and stops step before it overflows an int.
    const auto markStep = [&](double units) {
        for (int step = 1;; step *= 10)
            for (const int factor : {1, 2, 5})
                if (units / (step * factor) <= kMostMarks || step * factor >= 1'000'000'000)
                    return step * factor;
    };
    // The + 1 counts levels rather than gaps: the left axis reads LeftTop - 1 down to -1, which is
    // LeftTop + 1 levels.
    data.leftMarkEvery = markStep(data.scale.LeftTop + 1);
    data.rightMarkEvery = markStep(data.scale.RightRange + 1);
    return data;
}

// Ticks and labels come from separate loops over the same k, counted from the top, and both ask
// leftMarked or rightMarked, so that a label is not left without its tick except at the x axis.
GraphFrame FrameGeometry(const GraphData& data)
{
    const GraphScale& scale = data.scale;
    GraphFrame frame;
    frame.axes = {Black(kLeftAxisX, kPlotTopY, kLeftAxisX, kPlotAxisY),
                  Black(kLeftAxisX, kPlotAxisY, kAxisEndX, kPlotAxisY),
                  Black(kRightAxisX, kPlotTopY, kRightAxisX, kPlotAxisY)};
    for (const double x : data.xTickX)
        frame.xTicks.push_back(Black(x, kXTickTopY, x, kPlotAxisY));
    // No tick at the x axis itself.
    // A unit k from the top is marked when its value is a whole number of
    // steps (0, 5, 10, not -1, 4, 9): the value there is LeftTop - 1 - k on
    // the left axis and RightTop - k on the right.
    const int leftEvery = std::max(1, data.leftMarkEvery), rightEvery = std::max(1, data.rightMarkEvery);
    // The value is rounded first because the scale holds doubles. With LeftTop 41 and a step of 5,
    // k = 0 is value 40 and is marked, as is k = 5 at 35; the bottom value -1 is marked just when
    // the step is 1.
    const auto leftMarked = [&](int k) { return std::llround(scale.LeftTop - 1 - k) % leftEvery == 0; };
    const auto rightMarked = [&](int k) { return std::llround(scale.RightTop - k) % rightEvery == 0; };
    // One pass fewer than the label loop: with LeftTop 4 the ticks stand at 3, 2, 1 and 0, while
    // the labels go on to -1.
    for (int k = 0; k < MarkCount(scale.LeftTop); ++k) {
        if (!leftMarked(k))
            continue;
        const double y = kPlotTopY + k * scale.LeftStep;
        frame.leftTicks.push_back(Black(kLeftAxisX, y, kLeftTickEndX, y));
    }
    for (int k = 0; k < MarkCount(scale.RightRange); ++k) {
        if (!rightMarked(k))
            continue;
        const double y = kPlotTopY + k * scale.RightStep;
        frame.rightTicks.push_back(Black(kRightTickX, y, kAxisEndX, y));
    }
    for (int k = 0; k < MarkCount(scale.LeftTop + 1); ++k) {
        if (!leftMarked(k))
            continue;
        // The label's height comes from LeftY and the tick's from LeftStep, so the two must
        // describe the same scale for them to line up.
        const double value = scale.LeftTop - 1 - k;
        frame.leftLabels.push_back(
            {PrintedNumber(value), {kLeftLabelX, scale.LeftY(value)}, TextPlace::DigitsMiddleLeft});
    }
    for (int k = 0; k < MarkCount(scale.RightRange + 1); ++k) {
        if (!rightMarked(k))
            continue;
        const double value = scale.RightTop - k;
        frame.rightLabels.push_back(
            {PrintedNumber(value), {kRightLabelX, scale.RightY(value)}, TextPlace::DigitsMiddleLeft});
    }
    frame.xLabels = data.xLabels;
    frame.captions.push_back({data.caption, kYearCaptionAt});
    // The year caption is added even when empty and so stays first; the unit is added at both axes
    // or at neither.
    if (!data.unitCaption.empty()) {
        frame.captions.push_back({data.unitCaption, {kLeftUnitX, kUnitCaptionTop}});
        frame.captions.push_back(
            {data.unitCaption, {kRightUnitRightX, kUnitCaptionTop}, TextPlace::TopRight});
    }
    return frame;
}

std::vector<GraphPoint> PlotLeftSeries(const GraphData& data, std::span<const double> values)
{
    return Series(data, values, false);
}

std::vector<GraphPoint> PlotRightSeries(const GraphData& data, std::span<const double> values)
{
    return Series(data, values, true);
}

// ET PLANT and OUTFLOW have no button of their own: each is drawn with the
// look of the part whose button names it too.
BudgetQuantity LookSource(BudgetQuantity quantity)
{
    return quantity == BudgetQuantity::EtPlant   ? BudgetQuantity::Transpiration
           : quantity == BudgetQuantity::Outflow ? BudgetQuantity::Drainage
                                                 : quantity;
}

const QuantityLook& LookOf(BudgetQuantity quantity)
{
    // LookSource has to come before the lookup, because the table rows of ET PLANT and OUTFLOW are
    // blank. The table ends at row 16, so BALANCE must not be passed.
    return kQuantities[RowNumber(LookSource(quantity)) - 1];
}

bool HasButton(BudgetQuantity quantity)
{
    // A quantity that borrows another's look maps to something other than itself.
    return LookSource(quantity) == quantity;
}

GraphCurve CurveGeometry(const GraphData& data, BudgetQuantity quantity)
{
    const QuantityLook& look = LookOf(quantity);
    const bool right = IsRightAxisQuantity(quantity);
    GraphCurve curve;
    curve.quantity = quantity;
    curve.width = right ? 1 : 2;
    curve.dashed = right;
    // The curve and its legend stroke have separate colours, and for Rootuptake1, Rootuptake2 and
    // Runoff they differ slightly, so one cannot stand in for the other.
    curve.colour = look.curve;
    curve.legend = {
        {look.legendX1, look.legendY}, {look.legendX2, look.legendY}, look.legend, curve.width, right};
    // The values are read from the quantity's own row, not LookSource's: ET PLANT plots its own
    // numbers in the colour of TRANSPIRATION.
    const auto& values = data.values[static_cast<std::size_t>(RowNumber(quantity) - 1)];
    curve.points = right ? PlotRightSeries(data, values) : PlotLeftSeries(data, values);
    curve.name = {look.caption, {look.x, look.y}, TextPlace::CentredInBox, look.width, look.height};
    return curve;
}

GraphPicture GraphGeometry(const GraphData& data, std::span<const BudgetQuantity> curves)
{
    GraphPicture picture;
    picture.frame = FrameGeometry(data);
    // Keeps the caller's order, so later curves follow earlier ones in the picture. The filter
    // also upholds LookOf's precondition, and a quantity listed twice gives two curves.
    for (const BudgetQuantity quantity : curves)
        if (IsPlottable(quantity))
            picture.curves.push_back(CurveGeometry(data, quantity));
    return picture;
}

} // namespace quilvan
