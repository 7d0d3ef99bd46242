// Soil evaporation demand: the energy-limited rate of the energy reaching the soil, limited by the water of
// layer 1 and, in series, by the litter as a linear reservoir.
// Units: cm d-1, energy in MJ m-2 d-1, the litter's time constant in days.
// After Ritchie (1972) and FAO-56's Kr; the engine model's Step 7.

#include "processes/soil_evaporation.h"

#include <algorithm>

namespace quilvan {

double SoilEvaporationDemand(const Layer& top, double water, double litterResistance,
                             const AirProperties& air, double soilEnergy)
{
    const double evapDemand =
        std::max(0.0, air.slope / (air.slope + air.psychrometric) * soilEnergy) / air.latentHeat / 10.0;
    const double theta1 = water / top.thickness;
    const double moistureSpan = top.fieldCapacity - top.residual;
    const double moisture = moistureSpan > 0 ? std::clamp((theta1 - top.residual) / moistureSpan, 0.0, 1.0)
                                             : (theta1 > top.residual ? 1.0 : 0.0);
    const double available1 = std::max(0.0, water - top.residualWater);
    const double atmospheric = evapDemand * moisture;
    if (litterResistance == 0)
        return std::min(atmospheric, available1);
    const double litter = available1 / litterResistance;
    return atmospheric + litter == 0 ? 0.0
                                     : std::min(available1, atmospheric * litter / (atmospheric + litter));
}

} // namespace quilvan
