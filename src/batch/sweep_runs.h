#pragma once

#include "batch/sweep_plan.h"
#include "batch/sweep_progress.h"

#include "common/error.h"
#include "data/input_data_set.h"
#include "input/model_input.h"

#include <expected>
#include <functional>
#include <optional>
#include <span>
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
    bool scalar = false;   // every row on the scalar model, none batched
    bool keepDays = false; // the runs keep their days (SimulationOptions::keepDays)
};

// How far RunRows got.
struct RowsOutcome {
    std::size_t written = 0;      // the rows handed to write, the first ones
    int stopSignal = 0;           // the signal that stopped the runs (see StopSignals), 0 if none
    std::optional<Error> failure; // why write could not go on
};

// Runs the plan's rows from first on, on up to threadsWanted threads and hands each run's text to
// write in row order, whatever the thread count, one call at a time; the
// progress is shown after each. A failed write, or a stop signal, ends the
// runs early: no run starts after it, and those finished go to write up to
// the first that is not. A run that throws (no memory) or a thread that
// cannot be started ends the runs the same way, and its exception is thrown
// once all threads have ended.
RowsOutcome RunRows(const Plan& plan, std::size_t first, int threadsWanted, const SweepModel& model,
                    CsvForm form, Progress& progress,
                    const std::function<std::expected<void, Error>(RunText&)>& write);

} // namespace quilvan::batch
