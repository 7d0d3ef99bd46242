/*
 * Takes the elementary effects from a plan's runs and condenses them to mu*, mu and sigma per
 * field. Each row is compared with the one before it in its trajectory, and the change in output
 * is credited to the one field that moved. Rows and outputs must therefore stand in the order of
 * the plan. Steps that yield no effect are counted in the result.
 */
#include "calibrate/morris.h"

#include <cmath>

namespace quilvan {

std::expected<MorrisResult, std::string> MorrisEffects(const std::vector<FieldRange>& ranges,
                                                       const std::vector<std::vector<double>>& values,
                                                       const std::vector<std::optional<double>>& outputs)
{
    const std::size_t k = ranges.size();
    // With 3 fields a trajectory has 4 rows, so 8 rows pass and 9 are refused. The length of each
    // row is not checked: it must hold at least k values.
    if (k == 0 || values.size() != outputs.size() || values.size() % (k + 1) != 0 || values.empty())
        return std::unexpected(std::to_string(values.size()) +
                               " rows are no whole number of trajectories of " + std::to_string(k + 1) +
                               " rows (" + std::to_string(k) + " fields + 1)");
    MorrisResult result;
    std::vector<std::vector<double>> effects(k);
    for (std::size_t row = 0; row < values.size(); ++row) {
        // A start is not compared with the row above it, which is the end of another trajectory.
        // With 3 fields these are rows 0, 4, 8 and so on.
        if (row % (k + 1) == 0)
            continue; // a trajectory's start
        std::optional<std::size_t> moved;
        double du = 0;
        for (std::size_t f = 0; f < k; ++f) {
            const double d = RangeUnit(ranges[f], values[row][f]) - RangeUnit(ranges[f], values[row - 1][f]);
            // An exact comparison works here: equal values in both rows go through the same
            // arithmetic and differ by exactly 0.
            if (d == 0)
                continue;
            if (moved)
                return std::unexpected("rows " + std::to_string(row) + " and " + std::to_string(row + 1) +
                                       " differ in " + ranges[*moved].name + " and in " + ranges[f].name +
                                       ": a step of a trajectory moves one field");
            moved = f;
            du = d;
        }
        // Tested before the outputs, so a step that did not move counts as vanished even if a run
        // is missing too.
        if (!moved) {
            ++result.vanishedSteps;
            continue;
        }
        // A failed run in the middle of a trajectory costs two effects, the step into it and the
        // step out of it.
        if (!outputs[row] || !outputs[row - 1]) {
            ++result.missingRuns;
            continue;
        }
        // du carries the direction: 10 to 12 over +0.5 and 12 to 10 over -0.5 both give an effect
        // of 4.
        effects[*moved].push_back((*outputs[row] - *outputs[row - 1]) / du);
    }
    for (std::size_t f = 0; f < k; ++f) {
        FieldEffects field{ranges[f].name, effects[f].size()};
        const auto r = static_cast<double>(effects[f].size());
        // Without effects r is 0, but the loop does not run, so nothing is divided by it and the
        // means stay 0.
        for (const double ee : effects[f]) {
            field.muStar += std::fabs(ee) / r;
            field.mu += ee / r;
        }
        // Needs the finished mu. Effects of 2 and 4 have mu 3 and squares 2, so sigma is sqrt(2 /
        // 1), about 1.41.
        if (effects[f].size() > 1) {
            double squares = 0;
            for (const double ee : effects[f])
                squares += (ee - field.mu) * (ee - field.mu);
            field.sigma = std::sqrt(squares / (r - 1));
        }
        result.fields.push_back(std::move(field));
    }
    return result;
}

} // namespace quilvan
