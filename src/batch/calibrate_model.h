#pragma once

#include "batch/model_run.h"
#include "batch/sweep_runs.h"

#include "calibrate/comparison.h"
#include "calibrate/objectives.h"
#include "data/data_fields.h"
#include "data/input_data_set.h"
#include "input/model_input.h"
#include "run/simulation.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan::batch {

// What a fit holds against the observations: a daily flux of the model, or
// the water of one soil layer (or of the whole profile) at the end of a day.
enum class TargetKind { Drainage, Runoff, Et, SoilWater };
struct Target {
    TargetKind kind = TargetKind::Drainage;
    int layer = 0; // soil water: 1..5, 0 for the whole profile
};

// "drainage", "runoff", "et", "soil_water" or "soil_water[2]".
std::optional<Target> TargetNamed(std::string_view name);
std::string TargetCaption(const Target& target); // "drainage", "soil water of layer 2"

// The calendar date of each simulated day, and the target's value on it.
std::vector<SeriesDate> DayDates(const Simulation& simulation, const ModelClimate& climate);
std::vector<double> DayValues(const Simulation& simulation, const Target& target);

// What every run of a fit shares: the data set without its climate texts,
// the climate read once, the slots fitted, what is compared, and the
// warnings of the data set as it is, which a fitted set may repeat.
struct FitModel {
    const InputDataSet& parameters;
    int climateLines = 0;
    const ModelClimate& climate;
    std::vector<Override> slots; // a field's slot or a key of the model section each, no value
    Target target;
    const ComparedPeriods& periods;
    Objective objective = Objective::Kge;
    std::set<std::string> baseWarnings;
};

// One evaluated set: its values as the data file holds them, and its
// scores, or why the set could not be scored (the engine refused it, or
// warned of something the data set as it is does not give, such as a field
// capacity outside its layer's range, which the engine replaces).
struct Evaluation {
    std::vector<std::string> texts;
    std::optional<FitScores> scores;
    std::string failure;
    double loss = 0;
};

// The loss of a set that could not be scored: worse than any score.
inline constexpr double kFailedLoss = 1e9;

class RunPool;

// Runs sets on the sweep's run pool: the one given, shared with other
// runners (calibrate's chains), or one thread of its own.
class FitRunner {
public:
    explicit FitRunner(const FitModel& model);
    FitRunner(const FitModel& model, RunPool& pool);
    ~FitRunner();
    FitRunner(const FitRunner&) = delete;
    FitRunner& operator=(const FitRunner&) = delete;

    Evaluation Evaluate(const std::vector<std::string>& texts);
    // The target's value in every period (for the plot), or none if the run fails.
    std::optional<std::vector<double>> PeriodSeries(const std::vector<std::string>& texts);

private:
    std::optional<Simulation> Run(const std::vector<std::string>& texts, std::string& failure);

    const FitModel& m_model;
    std::unique_ptr<RunPool> m_ownPool;
    RunPool* m_pool;
};

// What the sweep's runners take of a fit: the runs keep their days.
SweepModel PoolModel(const FitModel& model);

} // namespace quilvan::batch
