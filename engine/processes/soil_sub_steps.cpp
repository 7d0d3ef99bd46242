// Sub-steps of the soil water loop: how many a day needs, from the fastest flow one sub-step could make.
// Units: conductivity in cm d-1, water in cm, sub-steps a day.
// The engine model's Step 9 (the sub-steps a day, N_d).

#include "processes/soil_water.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace quilvan {

namespace {

// Sub-steps a day: Nsub doubled while one sub-step could move more than a
// fiftieth of a layer's pore span, six times at least and beyond that up to
// the cap of the day's sub-steps. Between two layers the flow is taken at
// the smaller of their conductivities (a wetting front entering a dry layer
// is held back by it, and the equilibrium limit settles it) and at a head
// gradient of at most 10 (so steep a pair settles within the sub-step). The
// README's engine section gives the measurements behind these numbers.
constexpr int kAlwaysDoublings = 6;
constexpr double kSubStepCriterion = 0.02;
constexpr double kGradientCap = 10.0;

} // namespace

DaySteps DaySubSteps(const std::vector<Layer>& layers, const std::vector<double>& water, double throughfall,
                     int subSteps, int cap)
{
    // Each layer at the water it would hold if the day's throughfall filled
    // the column from the top: a dry layer about to be wetted counts as wet.
    std::array<double, 5> wetted{};
    double arriving = throughfall;
    for (std::size_t k = 0; k < layers.size(); ++k) {
        const double taken = std::min(arriving, std::max(0.0, layers[k].fullWater - water[k]));
        arriving -= taken;
        wetted[k] = water[k] + taken;
    }
    // The largest fraction of a pore span that one sub-step of Darcy flow
    // (at the pair's head gradient and smaller conductivity) or of drainage
    // (at unit gradient) moves.
    const double subStepsDouble = subSteps;
    const Layer& bottom = layers.back();
    double fastest = std::max(0.0, bottom.Conductivity(wetted[layers.size() - 1]) /
                                       (bottom.poreSpan * bottom.thickness) / subStepsDouble);
    std::size_t fastestLayer = layers.size() - 1;
    for (std::size_t k = 0; k + 1 < layers.size(); ++k) {
        const Layer& a = layers[k];
        const Layer& b = layers[k + 1];
        const double conductivity = std::min(a.Conductivity(wetted[k]), b.Conductivity(wetted[k + 1]));
        const double spanA = a.poreSpan * a.thickness;
        const double spanB = b.poreSpan * b.thickness;
        const double span = std::min(spanA, spanB);
        // The suctions only matter where the capped gradient could make
        // this pair the fastest (on most days no pair comes near).
        if (!(conductivity * kGradientCap / span / subStepsDouble > fastest))
            continue;
        const double dz = 0.5 * (a.thickness + b.thickness);
        const double q =
            conductivity *
            std::min(kGradientCap, std::fabs(1.0 + (b.Suction(wetted[k + 1]) - a.Suction(wetted[k])) / dz));
        if (q / span / subStepsDouble > fastest) {
            fastest = q / span / subStepsDouble;
            fastestLayer = spanB < spanA ? k + 1 : k;
        }
    }
    int doublings = 0;
    while (fastest > kSubStepCriterion &&
           (doublings < kAlwaysDoublings || (std::int64_t{subSteps} << (doublings + 1)) <= cap)) {
        fastest *= 0.5;
        ++doublings;
    }
    return {subSteps << doublings, fastest > kSubStepCriterion ? static_cast<int>(fastestLayer) + 1 : 0};
}

} // namespace quilvan
