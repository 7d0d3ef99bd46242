#pragma once

#include "batch/sweep_plan.h"
#include "batch/sweep_progress.h"

#include "data/input_data_set.h"
#include "input/model_input.h"

#include <functional>
#include <string>
#include <vector>

namespace quilvan::batch {

// What a run gives the writer: its results.csv lines or its failures.csv line.
struct RunText {
    std::string results;
    std::string failure;
};

// What every run of a sweep starts from: the data set without its climate
// texts, and the climate read once from them.
struct SweepModel {
    const InputDataSet& parameters;
    int climateLines;
    const ModelClimate& climate;
};

// Runs the rows on up to threadsWanted threads and hands each run's text to write in row order,
// whatever the thread count, one call at a time; the progress is shown after
// each.
void RunRows(const std::vector<PlanRow>& rows, int threadsWanted, const SweepModel& model, Progress& progress,
             const std::function<void(RunText&)>& write);

} // namespace quilvan::batch
