#pragma once

#include "calibrate/field_range.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan {

// The designs of a plan, first in the unit cube (one row a run, one column
// a field, every coordinate in [0, 1]), then as the values of the fields'
// ranges.

using UnitPoints = std::vector<std::vector<double>>;

// samples rows; each field's [0, 1) cut into `samples` strata of equal width
// with exactly one row in each, the strata paired at random across fields
// and each row placed at random inside its stratum (McKay et al. 1979).
UnitPoints LatinHypercube(std::size_t samples, std::size_t fields, std::uint64_t seed);

// Every combination of `levels` evenly spaced values per field, 0 and 1
// among them (one level: the middle), the first field changing slowest.
UnitPoints FullGrid(std::size_t levels, std::size_t fields);

// Morris (1991) trajectories on a grid of `levels` values per field (an even
// count, 4 by default), with the step delta = levels / (2 (levels - 1)):
// each trajectory is fields + 1 rows; it starts at a random point of the grid
// from which every field can step by delta, and moves one field at a time by
// +delta or -delta (each field's direction and the order of the fields drawn
// at random), so that each field moves exactly once.
UnitPoints MorrisTrajectories(std::size_t trajectories, std::size_t fields, int levels, std::uint64_t seed);
double MorrisDelta(int levels);

enum class PlanMethod { LatinHypercube, Sobol, Grid, Morris };
std::optional<PlanMethod> PlanMethodNamed(std::string_view name); // lhs, sobol, grid, morris
std::string_view PlanMethodName(PlanMethod method);

struct PlanRequest {
    std::vector<FieldRange> fields;
    PlanMethod method = PlanMethod::LatinHypercube;
    // Rows for lhs and sobol, levels a field for grid, trajectories for morris.
    std::size_t samples = 0;
    std::uint64_t seed = 1;
    int levels = 4; // morris
};

// The plan's cells as the data file holds them (three decimals), one row a
// run, and notes on what the three decimals did to the design. A Latin
// hypercube row stays in its stratum where the stratum holds any value of
// three decimals; a note says where one does not, where a value other than
// zero is written as 0.000, where a Morris step or a grid level vanishes.
struct PlanTable {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> notes;
};
std::expected<PlanTable, std::string> MakePlan(const PlanRequest& request);

// The largest plan written: a grid grows as levels^fields.
inline constexpr std::size_t kMaxPlanRows = 10'000'000;

} // namespace quilvan
