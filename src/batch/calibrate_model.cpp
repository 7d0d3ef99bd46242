/*
 * Turns a set of field texts into a loss that a search can minimise. The texts become overrides
 * for a pool run, the days of its simulation become one target value apiece, and those are
 * gathered into the compared periods, scored and reduced to one number by the objective. A run
 * that is refused, fails or gives a new warning leaves this path early with a reason and
 * kFailedLoss. DayDates and DayValues walk years and days in the same order, so entry k of one
 * belongs to entry k of the other for the years the climate covers.
 */
#include "batch/calibrate_model.h"

#include "batch/model_run.h"
#include "batch/run_pool.h"

#include "input/field_reader.h"

#include <cmath>

namespace quilvan::batch {

std::optional<Target> TargetNamed(std::string_view name)
{
    if (name == "drainage")
        return Target{TargetKind::Drainage, 0};
    if (name == "runoff")
        return Target{TargetKind::Runoff, 0};
    if (name == "et")
        return Target{TargetKind::Et, 0};
    if (name == "soil_water")
        return Target{TargetKind::SoilWater, 0};
    // The size test leaves room for exactly one character between the brackets: "soil_water[2]" is
    // 11 + 2 = 13 long, while "soil_water[]" and "soil_water[12]" are refused.
    constexpr std::string_view kLayered = "soil_water[";
    if (name.starts_with(kLayered) && name.ends_with(']') && name.size() == kLayered.size() + 2) {
        const char digit = name[kLayered.size()];
        if (digit >= '1' && digit <= '5')
            return Target{TargetKind::SoilWater, digit - '0'};
    }
    return std::nullopt;
}

std::string TargetCaption(const Target& target)
{
    switch (target.kind) {
    case TargetKind::Drainage:
        return "drainage";
    case TargetKind::Runoff:
        return "runoff";
    case TargetKind::Et:
        return "evapotranspiration";
    case TargetKind::SoilWater:
        return target.layer == 0 ? "soil water" : "soil water of layer " + std::to_string(target.layer);
    }
    return "drainage";
}

std::vector<SeriesDate> DayDates(const Simulation& simulation, const ModelClimate& climate)
{
    std::vector<SeriesDate> dates;
    for (std::size_t y = 0; y < simulation.years.size() && y < climate.years.size(); ++y) {
        const BudgetYear& year = simulation.years[y];
        const int startMonth = climate.years[y].startMonth;
        // Both start again with each year, so its first day is day 1 even if the year before ended
        // in a month of the same number.
        int lastMonth = 0, dayOfMonth = 0;
        for (const DayRecord& d : year.days) {
            // The file's own month lengths: a day's place in its month.
            dayOfMonth = d.month == lastMonth ? dayOfMonth + 1 : 1;
            lastMonth = d.month;
            // d.month counts from the start month, not from January. With startMonth 10 and
            // d.month 4, months is 12: one calendar year on, and month 12 % 12 + 1 = 1.
            const int months = startMonth - 1 + d.month - 1;
            dates.push_back({year.startYear + months / 12, months % 12 + 1, dayOfMonth});
        }
    }
    return dates;
}

std::vector<double> DayValues(const Simulation& simulation, const Target& target)
{
    std::vector<double> values;
    for (const BudgetYear& year : simulation.years)
        for (const DayRecord& d : year.days) {
            switch (target.kind) {
            case TargetKind::Drainage:
                values.push_back(d.drainage);
                break;
            case TargetKind::Runoff:
                values.push_back(d.runoff);
                break;
            case TargetKind::Et:
                // As the budget's TOTAL ET: intercepted, transpired, evaporated.
                values.push_back(d.interceptET + d.uptake[0] + d.uptake[1] + d.soilEvap);
                break;
            case TargetKind::SoilWater:
                // Layers count from 1 and the array from 0, so layer 2 reads water[1]. Layer 0
                // must be taken out first, or the index would wrap round to a huge number.
                values.push_back(target.layer == 0 ? d.soilStorage
                                                   : d.water[static_cast<std::size_t>(target.layer - 1)]);
                break;
            }
        }
    return values;
}

SweepModel PoolModel(const FitModel& model)
{
    SweepModel pooled{model.parameters, model.climateLines, model.climate};
    // DayValues reads the daily records, so a pool handed to a FitRunner has to be made from a
    // model with this set.
    pooled.keepDays = true;
    return pooled;
}

// The model and the pool are referred to, not owned: both must outlive the runner. m_ownPool stays
// empty here.
FitRunner::FitRunner(const FitModel& model, RunPool& pool) : m_model(model), m_pool(&pool) {}

FitRunner::FitRunner(const FitModel& model) : m_model(model)
{
    m_ownPool = std::make_unique<RunPool>(PoolModel(model), 1);
    m_pool = m_ownPool.get();
}

// Defined here, where RunPool is a complete type, as the unique_ptr needs to delete it.
FitRunner::~FitRunner() = default;

// texts[f] goes to slots[f], so the texts must come in the order of the slots and be no more than
// they are. failure is written just when nothing is returned.
std::optional<Simulation> FitRunner::Run(const std::vector<std::string>& texts, std::string& failure)
{
    std::vector<Override> overrides;
    for (std::size_t f = 0; f < texts.size(); ++f)
        overrides.push_back({m_model.slots[f].slot, texts[f], m_model.slots[f].modelKey});
    SetRun run = m_pool->Run(overrides);
    if (!run.refused.empty()) {
        failure = std::move(run.refused);
        return std::nullopt;
    }
    if (!run.simulation) {
        failure = run.simulation.error().Line();
        return std::nullopt;
    }
    // A finished simulation is still thrown away at the first warning that the unchanged data set
    // does not give.
    for (const std::string& line : run.diagnostics.PrintedLines())
        if (!m_model.baseWarnings.contains(line)) {
            failure = line;
            return std::nullopt;
        }
    return std::move(*run.simulation);
}

Evaluation FitRunner::Evaluate(const std::vector<std::string>& texts)
{
    // Begins as a failed evaluation, so the early return below needs no more than the reason Run
    // wrote.
    Evaluation evaluation{texts, std::nullopt, {}, kFailedLoss};
    const auto simulation = Run(texts, evaluation.failure);
    if (!simulation)
        return evaluation;
    const auto values = PeriodValues(m_model.periods, DayValues(*simulation, m_model.target));
    evaluation.scores = ScoreComparison(m_model.periods, values);
    evaluation.loss = ObjectiveLoss(m_model.objective, *evaluation.scores);
    // A NaN loss compares false with any number and would upset a search for the lowest. The
    // scores go too, so that scores are present just when the set counts as scored, which
    // EvaluationsCsv relies on.
    if (!std::isfinite(evaluation.loss)) {
        evaluation.failure = "the scores have no value for this set";
        evaluation.scores.reset();
        evaluation.loss = kFailedLoss;
    }
    return evaluation;
}

// Runs the model afresh for these texts, and drops the reason if that fails.
std::optional<std::vector<double>> FitRunner::PeriodSeries(const std::vector<std::string>& texts)
{
    std::string failure;
    const auto simulation = Run(texts, failure);
    if (!simulation)
        return std::nullopt;
    return PeriodValues(m_model.periods, DayValues(*simulation, m_model.target));
}

} // namespace quilvan::batch
