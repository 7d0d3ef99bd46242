#pragma once

#include "budget/budget_quantity.h"
#include "budget/plot_frame.h"

#include <array>
#include <span>

namespace quilvan {

// The axis values of the budget graphs, computed from the engine output by
// ComputeGraphScale. The session owns one instance, replaced together with
// EngineOutputEntries by each successful read.
struct GraphScale {
    double LeftTop = 0;     // one more than the floor of the largest monthly left-scale value
    double LeftStep = 0;    // twips per unit on the left axis
    double LeftZeroY = 0;   // y of the value 0 on the left axis
    double RightTop = 0;    // upper bound of the right axis
    double RightBottom = 0; // lower bound of the right axis
    double RightRange = 0;  // RightTop - RightBottom
    double RightStep = 0;   // twips per unit on the right axis
    double RightZeroY = 0;  // y of the value 0 on the right axis

    // Where a value is drawn. On the left axis the x axis stands for -1, not 0.
    double LeftY(double value) const { return LeftZeroY - LeftStep * value; }
    double RightY(double value) const { return RightZeroY - RightStep * value; }

    bool operator==(const GraphScale&) const = default;
};

// The quantities whose monthly values set the left axis.
inline constexpr std::array kLeftScaleQuantities = {BudgetQuantity::Precipitation, BudgetQuantity::TotalEt};

// The quantities drawn against the right axis; their monthly values set it.
inline constexpr std::array kRightAxisQuantities = {
    BudgetQuantity::IntercepStore, BudgetQuantity::NetRzDrain, BudgetQuantity::FluxBetween,
    BudgetQuantity::SoilEvap,      BudgetQuantity::Runoff,     BudgetQuantity::SoilStorage,
};

bool IsRightAxisQuantity(BudgetQuantity quantity);

// floor(x) when x < 0, floor(x) + 1 otherwise: 2.4 gives 3, 3 gives 4, 0
// gives 1, -1.2 gives -2, -2 gives -2.
double RoundAxisBound(double x);

// The scale of the twelve monthly values in entries (a text that is no number
// counts as 0). Where an axis would have no height, so that its step would be
// a division by zero, it is given a height of one unit instead: a LeftTop of 0
// becomes 1, and equal right bounds get RightBottom one lower (the next
// double below where one less is the same double). Every value is finite,
// whatever the entries hold.
GraphScale ComputeGraphScale(const EngineOutputEntries& entries);

// The same rules for any values: leftValues are those that set the left axis
// (the scale quantities'), rightValues those drawn against the right axis;
// the order does not matter. A graph of other points than the months (one
// per year) takes its scale from here.
GraphScale ComputeGraphScale(std::span<const double> leftValues, std::span<const double> rightValues);

} // namespace quilvan
