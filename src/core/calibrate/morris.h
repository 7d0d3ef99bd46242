#pragma once

#include "calibrate/field_range.h"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace quilvan {

// Morris's screening from a plan of trajectories and the runs' outputs.
// An elementary effect is EE = (y(after) - y(before)) / (u(after) - u(before)),
// u being the field's place in its range (0 at LOW, 1 at HIGH, in the
// logarithm for a log range), taken from the values the plan holds, so that
// the data file's rounding of a step is accounted for. Per field, over its
// effects: mu* = mean |EE| (Campolongo et al. 2007), mu = mean EE, and sigma
// their standard deviation with r - 1.
struct FieldEffects {
    std::string field;
    std::size_t effects = 0; // the r effects that could be taken
    double muStar = 0;
    double mu = 0;
    double sigma = 0; // 0 with fewer than two effects
};

struct MorrisResult {
    std::vector<FieldEffects> fields; // in the ranges' order
    std::size_t missingRuns = 0;      // steps skipped for a run without an output
    std::size_t vanishedSteps = 0;    // steps whose field did not move
};

// values: the plan's rows (fields in the ranges' order), in trajectories of
// fields + 1 rows; outputs: a run's output, none for a run that failed. A
// row that changes more than one field from the one before, or a count of
// rows that is no whole number of trajectories, is refused: such a plan is
// no Morris plan.
std::expected<MorrisResult, std::string> MorrisEffects(const std::vector<FieldRange>& ranges,
                                                       const std::vector<std::vector<double>>& values,
                                                       const std::vector<std::optional<double>>& outputs);

} // namespace quilvan
