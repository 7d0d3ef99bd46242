#pragma once

#include "budget/budget_quantity.h"
#include "budget/engine_output_entries.h"
#include "budget/graph_scale.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace quilvan {

// A year of engine output by the years its months carry (characters 6 to 9
// of the labels of months 1 and 12): "1980", or "1980-1981" when the two
// differ. YearCaption is "Year: " and this label.
std::string YearLabel(const EngineOutputEntries& entries);

// The label over the summary column when every year is shown.
inline constexpr const char* kMeanLabel = "MEAN";

// The mean of a quantity's summary values over the years, written as the
// engine writes values (four decimals); a year whose value is no number is
// left out, and "N/A" stands when none is a number.
std::string MeanSummaryText(std::span<const EngineOutputEntries> years, BudgetQuantity quantity);

// What a graph plots: one point per month of a year, or one per year of the
// annual values; each point's label under the x axis and every quantity's
// value there (a text that is no number counts as 0).
struct GraphPoints {
    std::vector<std::string> labels;
    std::vector<std::array<double, kBudgetQuantityCount>> values;

    double Value(BudgetQuantity quantity, std::size_t point) const
    {
        return values[point][static_cast<std::size_t>(RowNumber(quantity) - 1)];
    }
};

// The twelve months of one year, labelled by their month names.
GraphPoints MonthPoints(const EngineOutputEntries& entries);
// The summary values of every year, labelled by YearLabel.
GraphPoints YearPoints(std::span<const EngineOutputEntries> years);

// The scale of the points' values, by the rules of ComputeGraphScale.
GraphScale ComputePointsScale(const GraphPoints& points);

} // namespace quilvan
