#pragma once

#include "input/diagnostics.h"
#include "input/model_input.h"
#include "run/water_budget.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quilvan {

// Checks every block before anything is written: the derived rows against
// their parts (1e-12 cm), the canopy, soil, layer-1 and root-zone balances
// and BALANCE itself (1e-9 relative to the block's rain and starting
// storage). A block that does not close gives E502.
std::optional<EngineFailure> CheckWaterBudget(const WaterBudget& budget, int layerCount);

// The year of the first simulated month: a four-digit year 1800..2200 in the
// climate title, else the command line's year, else 2001 (or, in a year whose
// February has 29 days, 2000 when it starts in January or February and 1999
// otherwise, so that February falls in 2000).
int BudgetStartYear(std::string_view climateTitle, std::optional<int> commandLineYear, int februaryLength,
                    int startMonth);

// The first four-digit number 1800..2200 in a climate title.
std::optional<int> TitleYear(std::string_view climateTitle);

// "OCT. 2001" for each simulated month; months after December carry the next year.
std::array<std::string, 12> MonthLabels(const ClimateSeries& climate, int startYear);

// %.4f, or %.6e from 1e9 up, never "-0.0000".
std::string BudgetValueText(double value);

// The text of slot (1..261) of a year's output: the heading, a block's
// number, label or units, or a value as BudgetValueText writes it.
std::string OutputSlotText(const WaterBudget& budget, const std::array<std::string, 12>& monthLabels,
                           int slot);

// The 261 lines the front end reads slot for slot, each "label: text", CR LF.
void AppendBudgetFile(std::string& out, const WaterBudget& budget,
                      const std::array<std::string, 12>& monthLabels);
std::string FormatBudgetFile(const WaterBudget& budget, const std::array<std::string, 12>& monthLabels);

} // namespace quilvan
