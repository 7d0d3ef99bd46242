#pragma once

#include "batch/calibrate_fit.h"
#include "batch/field_ranges.h"

#include "calibrate/comparison.h"

#include <string>
#include <vector>

namespace quilvan::batch {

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
