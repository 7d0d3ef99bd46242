// Roots in every layer: the share of each layer in the roots and the split of the day's transpiration between
// them. Units: depths in cm, beta per cm, uptake in cm d-1. After Gale and Grigal (1987) and Jackson et al.
// (1996); the engine model's section 6.2.

#include "processes/root_uptake.h"

#include <algorithm>
#include <cmath>

namespace quilvan {

std::vector<double> GaleGrigalRootWeights(std::span<const double> thickness, double beta)
{
    // beta^z - beta^z' as beta^z (1 - beta^(z' - z)), with expm1, so that a
    // beta near 1 (roots spread deep) loses no digits to the difference.
    const double lnBeta = std::log(beta);
    double depth = 0;
    for (double d : thickness)
        depth += d;
    const double whole = -std::expm1(depth * lnBeta);
    std::vector<double> weight;
    weight.reserve(thickness.size());
    double top = 0;
    for (double d : thickness) {
        weight.push_back(std::exp(top * lnBeta) * -std::expm1(d * lnBeta) / whole);
        top += d;
    }
    return weight;
}

std::array<double, kMaxRootLayers> SplitRootUptake(double demand, std::span<const double> weight,
                                                   std::span<const double> stress,
                                                   std::span<const double> available)
{
    std::array<double, kMaxRootLayers> uptake{};
    const std::size_t n = std::min({weight.size(), stress.size(), available.size(), kMaxRootLayers});
    double weighted = 0;
    for (std::size_t k = 0; k < n; ++k)
        weighted += weight[k] * stress[k];
    if (!(weighted > 0) || !(demand > 0))
        return uptake;
    double excess = 0;
    double room = 0;
    std::array<double, kMaxRootLayers> left{};
    for (std::size_t k = 0; k < n; ++k) {
        const double wanted = demand * weight[k] * stress[k] / weighted;
        const double can = std::max(0.0, available[k]);
        uptake[k] = std::min(wanted, can);
        excess += wanted - uptake[k];
        left[k] = can - uptake[k];
        room += left[k];
    }
    if (excess > 0 && room > 0) {
        // Every layer takes the same fraction of what it has left, and a
        // layer never gives more than that.
        const double share = std::min(1.0, excess / room);
        for (std::size_t k = 0; k < n; ++k)
            uptake[k] += std::min(left[k], share * left[k]);
    }
    return uptake;
}

} // namespace quilvan
