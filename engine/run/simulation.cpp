/*
 * Turns a data set into simulated budget years and renders them as output slots or file text.
 * SimulateDataSet reads the climate blocks into model inputs, runs them in order on one ModelState
 * that RunWaterBalance updates in place, and collects a BudgetYear for each. The text functions
 * need only the stored budget and month labels, not the model input.
 */
#include "run/simulation.h"

#include "input/model_input.h"
#include "run/budget_file.h"

#include "budget/engine_output_layout.h"

#include <cstdio>

namespace quilvan {

namespace {

// A day whose soil water loop wanted more sub-steps than its cap.
constexpr int kSubStepCapWarning = 504;

} // namespace

void WarnOfYear(const WaterBudget& budget, const std::string& place, Diagnostics& diagnostics)
{
    if (budget.cappedVapourDays > 0)
        diagnostics.Warn(410, place + "the vapour pressure was above saturation on " +
                                  std::to_string(budget.cappedVapourDays) +
                                  " days: it was taken at saturation");
    // The count covers all capped days, while the steps, record, day of year and layer describe
    // the first one only.
    if (const SubStepCapDays& cap = budget.subStepCap; cap.days > 0)
        diagnostics.Warn(
            kSubStepCapWarning,
            place + "the soil water loop reached its cap of " + std::to_string(cap.steps) +
                " sub-steps a day on " + std::to_string(cap.days) + (cap.days == 1 ? " day" : " days") +
                ", first on day record " + std::to_string(cap.firstRecord) + " (day of year " +
                std::to_string(cap.firstDayOfYear) + "), where layer " + std::to_string(cap.firstLayer) +
                " moved its water fastest: the soil fluxes of those days may be less "
                "accurate (a larger ConductivityIncrements allows more sub-steps)");
}

std::expected<Simulation, EngineFailure> SimulateDataSet(const InputDataSet& dataSet, int climateLineCount,
                                                         Diagnostics& diagnostics,
                                                         const SimulationOptions& options)
{
    auto inputs = options.climate ? ReadModelYears(dataSet, *options.climate, diagnostics, options.numbers)
                                  : ReadModelYears(dataSet, climateLineCount, diagnostics);
    if (!inputs)
        return std::unexpected(inputs.error());
    Simulation simulation;
    // The first year's layer count stands for the whole simulation: it sizes the state below, and
    // RunWaterBalance refuses a later year with a different number of layers (E503).
    simulation.layerCount = static_cast<int>(inputs->front().parameters.layers.size());
    const bool severalYears = inputs->size() > 1;

    // Each year starts from the water the one before ended with.
    ModelState state = ModelState::Initial(inputs->front().parameters);
    for (std::size_t k = 0; k < inputs->size(); ++k) {
        const ModelInput& input = (*inputs)[k];
        const ClimateSeries& climate = input.climate;
        // Stays empty for a single year, so its messages carry no block prefix.
        const std::string place =
            severalYears ? ClimateBlockPlace(static_cast<int>(k) + 1, climate.title) : std::string();
        const auto failedHere = [&](EngineFailure failure) {
            failure.text = place + failure.text;
            return std::unexpected(std::move(failure));
        };
        BudgetYear year;
        auto budget = RunWaterBalance(input, state, options.keepDays ? &year.days : nullptr);
        if (!budget)
            return failedHere(budget.error());
        // Comes before the check, so that a year failing it still reports its warnings.
        WarnOfYear(*budget, place, diagnostics);
        if (auto failure = CheckWaterBudget(*budget, simulation.layerCount))
            return failedHere(*failure);

        year.climateTitle = climate.title;
        // Only the first year can take its number from the options. A later title without a year
        // counts on from the year before: after 1998 comes 1999.
        if (k == 0)
            year.startYear =
                BudgetStartYear(climate.title, options.startYear, climate.monthLength[1], climate.startMonth);
        else
            year.startYear = TitleYear(climate.title).value_or(simulation.years.back().startYear + 1);
        year.startMonth = climate.startMonth;
        year.monthLabels = MonthLabels(climate, year.startYear);
        year.budget = *budget;
        // Copied, not moved: the next pass of the loop continues from the same state.
        year.endState = state;
        simulation.years.push_back(std::move(year));
    }
    return simulation;
}

std::string OutputSlotText(const BudgetYear& year, int slot)
{
    return OutputSlotText(year.budget, year.monthLabels, slot);
}

EngineOutputEntries OutputEntries(const BudgetYear& year)
{
    EngineOutputEntries entries;
    for (int slot = 1; slot <= kOutputSlotCount; ++slot)
        entries.Store(slot, OutputSlotText(year, slot));
    return entries;
}

std::string FormatBudgetFile(const Simulation& simulation)
{
    std::string out;
    for (const BudgetYear& year : simulation.years)
        AppendBudgetFile(out, year.budget, year.monthLabels);
    return out;
}

} // namespace quilvan
