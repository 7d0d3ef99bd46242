#pragma once

#include "batch/sweep_plan.h"
#include "batch/sweep_progress.h"

#include "data/input_data_set.h"
#include "input/model_input.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan::batch {

// What a run gives the writer: its results.csv lines or its failures.csv
// line, and its warnings.csv lines.
struct RunText {
    std::string results;
    std::string failure;
    std::string warnings;
};

// The header of warnings.csv, and its lines for warnings as cquilvan prints
// them ("cquilvan: warning W304: ..."), row being the row's number or empty
// for what every run shares.
inline constexpr std::string_view kWarningsHeader = "row,code,message\n";
void AppendWarningLines(std::string& out, std::string_view row, const Diagnostics& diagnostics);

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
