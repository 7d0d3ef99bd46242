#include "budget/graph_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace quilvan {

bool IsRightAxisQuantity(BudgetQuantity quantity)
{
    return std::ranges::find(kRightAxisQuantities, quantity) != kRightAxisQuantities.end();
}

double RoundAxisBound(double x)
{
    return x < 0 ? std::floor(x) : std::floor(x) + 1;
}

GraphScale ComputeGraphScale(std::span<const double> leftValues, std::span<const double> rightValues)
{
    GraphScale scale;

    const double leftMaximum = leftValues.empty() ? 0 : std::ranges::max(leftValues);
    scale.LeftTop = std::floor(leftMaximum) + 1;
    // A largest left value from -1 up to but not including 0 gives a LeftTop
    // of 0 and no axis height; one unit keeps those curves inside the frame.
    if (scale.LeftTop == 0)
        scale.LeftTop = 1;
    scale.LeftStep = kPlotHeight / scale.LeftTop;

    const auto [rightMinimum, rightMaximum] =
        rightValues.empty() ? std::pair{0.0, 0.0}
                            : std::pair{std::ranges::min(rightValues), std::ranges::max(rightValues)};
    scale.RightTop = RoundAxisBound(rightMaximum);
    scale.RightBottom = RoundAxisBound(rightMinimum);
    // Both bounds round to the same whole number when every right value lies
    // in one unit, all of them 0 for instance. The top stays where the
    // rounding puts it and the bottom goes one lower, so the range is 1.
    // From 2^53 on a double cannot hold one less: the range is then the one
    // step to the next value below (or above, at the lowest double).
    constexpr double kLargest = std::numeric_limits<double>::max();
    if (scale.RightTop == scale.RightBottom) {
        scale.RightBottom -= 1;
        if (scale.RightBottom == scale.RightTop) {
            if (scale.RightTop > -kLargest)
                scale.RightBottom = std::nextafter(scale.RightTop, -kLargest);
            else
                scale.RightTop = std::nextafter(scale.RightBottom, kLargest);
        }
    }
    // Bounds near both ends of the doubles would give an infinite range;
    // halved, they still enclose every value a graph can tell apart.
    if (!std::isfinite(scale.RightTop - scale.RightBottom)) {
        scale.RightTop = std::min(scale.RightTop, kLargest / 2);
        scale.RightBottom = std::max(scale.RightBottom, -kLargest / 2);
    }
    scale.RightRange = scale.RightTop - scale.RightBottom;
    scale.RightStep = kPlotHeight / scale.RightRange;

    scale.LeftZeroY = kPlotAxisY - scale.LeftStep;
    scale.RightZeroY = scale.RightTop * scale.RightStep + kPlotTopY;
    return scale;
}

GraphScale ComputeGraphScale(const EngineOutputEntries& entries)
{
    std::vector<double> left, right;
    for (const auto quantity : kLeftScaleQuantities)
        for (int month = 1; month <= kMonthCount; ++month)
            left.push_back(MonthValue(entries, quantity, month));
    for (const auto quantity : kRightAxisQuantities)
        for (int month = 1; month <= kMonthCount; ++month)
            right.push_back(MonthValue(entries, quantity, month));
    return ComputeGraphScale(left, right);
}

} // namespace quilvan
