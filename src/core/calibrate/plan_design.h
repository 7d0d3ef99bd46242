#pragma once

#include "calibrate/designs.h"
#include "common/error.h"

#include <expected>
#include <string>
#include <string_view>

namespace quilvan {

// What a plan was made from, kept beside it (PLAN.csv.design), so that the
// step after the sweep knows the ranges and the trajectories without the
// plan's own columns, which sweep reads, carrying any of it.
std::string DesignPathOf(const std::string& planPath);

// "key=value" lines: method, samples, seed, levels, then a field= line a
// field in the plan's column order (the --field text).
std::string DesignText(const PlanRequest& request);
std::expected<PlanRequest, Error> ParseDesign(std::string_view text, const std::string& path);

} // namespace quilvan
