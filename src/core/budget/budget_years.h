#pragma once

#include "budget/budget_quantity.h"
#include "budget/engine_output_entries.h"

#include <span>
#include <string>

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

} // namespace quilvan
