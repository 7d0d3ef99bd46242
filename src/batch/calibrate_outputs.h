#pragma once

#include "batch/calibrate_fit.h"
#include "batch/field_ranges.h"

#include "calibrate/comparison.h"

#include "common/error.h"

#include <expected>
#include <span>
#include <string>
#include <vector>

namespace quilvan::batch {

// Before the first run: every output can be written (no folder or read-only
// file in its place, and a new file can be made beside it), so that a fit is
// never run for results that cannot be kept. Touches nothing.
std::expected<void, Error> CheckOutputsWritable(std::span<const std::string> outputs);

// Removes what an earlier fit left under the outputs' names, so that a fit
// that stops early or fails leaves none of them beside its own.
std::expected<void, Error> RemoveEarlierOutputs(std::span<const std::string> outputs);

// What calibrate writes besides best.in, as texts.

// "KGE = 0.9952 (r = 0.9981, alpha = 1.0010, beta = 0.9994)", for titles.
std::string ScoreTitle(Objective objective, const FitScores& scores);

// One row per evaluated set, in the order run: run, chain, search (global,
// local, final), the fields as the data file holds them, then kge, r, alpha,
// beta, nse, rmse and pbias, or for a set that could not be scored, empty
// scores and why.
std::string EvaluationsCsv(const FitOutcome& outcome, const std::vector<SlotRange>& fits);

// date, observed_cm (empty where none), simulated_cm: every simulated period.
std::string SeriesCsv(const ComparedPeriods& periods, const std::vector<double>& simulated);

} // namespace quilvan::batch
