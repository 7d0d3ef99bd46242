/*
 * Simulates a data set as a single year and renders the result as numbered output lines.
 * SimulateDataSet reads the input, runs the water balance from the initial state, checks the
 * budget and stores one labelled BudgetYear. OutputSlotText turns a slot number into its text, and
 * both OutputEntries and FormatBudgetFile go through it for every slot, so the entries and the
 * file show the same values.
 */
#include "simulation.h"

#include "budget_file.h"
#include "model_input.h"

#include "budget/engine_output_layout.h"

#include <cstdio>

namespace quilvan {

std::expected<Simulation, EngineFailure> SimulateDataSet(const InputDataSet& dataSet, int climateLineCount,
                                                         Diagnostics& diagnostics,
                                                         const SimulationOptions& options)
{
    auto input = ReadModelInput(dataSet, climateLineCount, diagnostics);
    if (!input)
        return std::unexpected(input.error());
    Simulation simulation;
    simulation.layerCount = static_cast<int>(input->parameters.layers.size());

    BudgetYear year;
    ModelState state = ModelState::Initial(input->parameters);
    auto budget = RunWaterBalance(*input, state, options.keepDays ? &year.days : nullptr);
    if (!budget)
        return std::unexpected(budget.error());
    // Given before the budget check, so the warning survives a failure there.
    if (budget->cappedVapourDays > 0)
        diagnostics.Warn(410, "the vapour pressure was above saturation on " +
                                  std::to_string(budget->cappedVapourDays) +
                                  " days: it was taken at saturation");
    if (auto failure = CheckWaterBudget(*budget, simulation.layerCount))
        return std::unexpected(*failure);

    const ClimateSeries& climate = input->climate;
    year.climateTitle = climate.title;
    year.startYear =
        BudgetStartYear(climate.title, options.startYear, climate.monthLength[1], climate.startMonth);
    year.monthLabels = MonthLabels(climate, year.startYear);
    year.budget = *budget;
    // Moved, since no further year continues from this state.
    year.endState = std::move(state);
    simulation.years.push_back(std::move(year));
    return simulation;
}

std::string OutputSlotText(const BudgetYear& year, int slot)
{
    const OutputSlotPlace place = PlaceOfSlot(slot);
    // Blocks and rows count from 1 and the arrays from 0: block 13 is index 12.
    const auto b = static_cast<std::size_t>(place.block - 1);
    switch (place.kind) {
    case OutputSlotKind::Heading:
        return std::string(kOutputHeadingText);
    case OutputSlotKind::BlockNumber: {
        // Two digits with a leading zero, so block 3 reads 03.
        char number[16];
        std::snprintf(number, sizeof number, "%02d", place.block);
        return number;
    }
    case OutputSlotKind::BlockLabel:
        // The year has to be singled out before the lookup, because monthLabels holds only the
        // twelve months.
        return place.block == kAnnualOutputBlock ? std::string(kAnnualBlockText) : year.monthLabels[b];
    case OutputSlotKind::Units:
        return std::string(kBlockUnitsText);
    case OutputSlotKind::Value:
        break;
    }
    return BudgetValueText(year.budget.blocks[b].values[static_cast<std::size_t>(place.row - 1)]);
}

EngineOutputEntries OutputEntries(const BudgetYear& year)
{
    EngineOutputEntries entries;
    for (int slot = 1; slot <= kOutputSlotCount; ++slot)
        entries.Store(slot, OutputSlotText(year, slot));
    return entries;
}

// Writes CR LF itself, so the text must go out in binary mode; a text stream on Windows would turn
// each line end into CR CR LF.
std::string FormatBudgetFile(const Simulation& simulation)
{
    std::string out;
    for (const BudgetYear& year : simulation.years) {
        for (int slot = 1; slot <= kOutputSlotCount; ++slot) {
            out += OutputSlotLabel(slot);
            out += ": ";
            out += OutputSlotText(year, slot);
            out += "\r\n";
        }
    }
    return out;
}

} // namespace quilvan
