#pragma once

#include "input/diagnostics.h"
#include "run/water_budget.h"

#include "budget/engine_output_entries.h"
#include "data/input_data_set.h"

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace quilvan {

// The model as a library: a data set in, its budget years out, no file read
// or written. Every call owns all of its state, so any number of threads may
// simulate at once (each with its own data set or sharing a const one).

struct ModelClimate;
class NumberMemo;

struct SimulationOptions {
    std::optional<int> startYear; // the year of the labels when the climate title has none
    bool keepDays = false;        // fill BudgetYear::days
    // The data set's climate read before (ReadModelClimate), for runs that
    // change only parameters; it must outlive the call.
    const ModelClimate* climate = nullptr;
    // With the climate: the numbers of the parameters an earlier run on this
    // data set read (one memo a thread), or none.
    NumberMemo* numbers = nullptr;
};

// One simulated year, with everything its 261 output lines hold: the labels
// and the unrounded values, so an export can write full precision.
struct BudgetYear {
    std::string climateTitle;
    int startYear = 0;  // of the first simulated month
    int startMonth = 1; // the calendar month (1..12) of the first simulated month
    std::array<std::string, 12> monthLabels;
    WaterBudget budget;
    ModelState endState;         // what a following year would start from
    std::vector<DayRecord> days; // only with keepDays
};

struct Simulation {
    int layerCount = 0;
    std::vector<BudgetYear> years;
};

// Interprets the data set (climateLineCount as the data file reader
// returned it), simulates its climate blocks in order as consecutive years,
// each starting from the soil and canopy water the year before ended with,
// checks every block of every year and labels the months.
// Warnings go to diagnostics in the order they arose, also when the run
// fails; a failure is the one error that stopped it. Runs share nothing
// across threads; each thread keeps the sun's days and beam ratios of the
// last site it ran (ThreadBeamRatios), which changes no result.
std::expected<Simulation, EngineFailure> SimulateDataSet(const InputDataSet& dataSet, int climateLineCount,
                                                         Diagnostics& diagnostics,
                                                         const SimulationOptions& options = {});

// The warnings of a year's budget (vapour taken at saturation, days at the
// sub-step cap), each message beginning with place, as SimulateDataSet gives them.
void WarnOfYear(const WaterBudget& budget, const std::string& place, Diagnostics& diagnostics);

// The text of slot (1..261) of a year's output: the heading, a block's
// number, label or units, or a value as %.4f.
std::string OutputSlotText(const BudgetYear& year, int slot);

// The slots as the front end's reader would store them from the file.
EngineOutputEntries OutputEntries(const BudgetYear& year);

// The output file: the 261 lines of each year one after another, CR LF.
std::string FormatBudgetFile(const Simulation& simulation);

} // namespace quilvan
