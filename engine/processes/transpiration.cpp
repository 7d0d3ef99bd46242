// Transpiration demand: the Penman-Monteith rate of the canopy's resistance, reduced by the root zone's
// suction, split between the root layers and capped by the water they hold.
// Units: cm d-1, resistances in s m-1 (the stomata's given in s cm-1), suction in cm of water.
// After Jarvis (1976), Feddes et al. (1978) and FAO-56 (active leaf area); the engine model's Step 8.

#include "processes/transpiration.h"

#include <algorithm>

namespace quilvan {

namespace {

constexpr double kNoLeaves = 1e-6;

} // namespace

std::array<double, 2> TranspirationDemand(const SeasonParameters& set, std::size_t season,
                                          const std::array<double, 2>& rootWeight,
                                          const std::vector<Layer>& layers, const std::vector<double>& water,
                                          int rootLayers, double leafArea, const AirProperties& air,
                                          double canopyEnergy, double canopyAerodynamic, double wetFraction,
                                          double soilEvap)
{
    std::array<double, 2> uptakeRate{0, 0};
    if (!(leafArea > kNoLeaves))
        return uptakeRate;
    std::array<double, 2> stress{0, 0};
    double weighted = 0;
    for (int i = 0; i < rootLayers; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const Layer& layer = layers[k];
        const double suction = layer.Suction(water[k]);
        const double sx = set.suctionAtMaxRes;
        const double sfc = layer.fieldCapacitySuction;
        if (sx <= sfc)
            stress[k] = suction < sx ? 1.0 : 0.0;
        else if (suction <= sfc)
            stress[k] = 1.0;
        else if (suction >= sx)
            stress[k] = 0.0;
        else
            stress[k] = (sx - suction) / (sx - sfc);
        weighted += rootWeight[k] * stress[k];
    }
    if (!(weighted > 0))
        return uptakeRate;
    // Leaf conductance linear in the soil water factor (Jarvis, Feddes).
    const double leafConductance =
        1.0 / set.maxStomatalRes + (1.0 / set.minStomatalRes - 1.0 / set.maxStomatalRes) * weighted;
    const double leafRes = 1.0 / leafConductance;
    const double canopyRes = 100.0 * leafRes / (0.5 * leafArea);
    const double potential =
        PenmanMonteith(air, canopyEnergy, canopyAerodynamic, canopyRes, set.convLatentRatio);
    const double demand = potential * (1.0 - wetFraction);
    std::array<double, 2> available{0, 0};
    for (int i = 0; i < rootLayers; ++i) {
        const auto k = static_cast<std::size_t>(i);
        uptakeRate[k] = demand * rootWeight[k] * stress[k] / weighted;
        available[k] = std::max(0.0, water[k] - layers[k].limitWater[season] - (k == 0 ? soilEvap : 0.0));
    }
    std::array<double, 2> excess{0, 0};
    for (std::size_t k = 0; k < 2; ++k) {
        excess[k] = std::max(0.0, uptakeRate[k] - available[k]);
        uptakeRate[k] = std::min(uptakeRate[k], available[k]);
    }
    // What one layer cannot give moves once to the other, where it has roots.
    if (rootLayers == 2) {
        for (std::size_t k = 0; k < 2; ++k) {
            const std::size_t other = 1 - k;
            if (rootWeight[other] > 0)
                uptakeRate[other] += std::min(excess[k], std::max(0.0, available[other] - uptakeRate[other]));
        }
    }
    return uptakeRate;
}

} // namespace quilvan
