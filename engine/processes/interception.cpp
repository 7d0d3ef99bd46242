// Interception: a daily bucket filled by rain on the leaves and emptied by the evaporation of a wet canopy.
// Units: water in cm over the ground, energy in MJ m-2 d-1, resistances in s m-1.
// After Rutter et al. (1971) and Gash (1979); the engine model's Step 6.

#include "processes/interception.h"

#include <algorithm>

namespace quilvan {

CanopyStorage CanopyStorage::Of(const ModelParameters& p)
{
    return {p.interceptionMin, p.interceptionMax, p.barkStorage, p.leafAreaMax, p.canopyCover};
}

InterceptionDay Intercept(const CanopyStorage& s, const LeafDay& leaves, double rain,
                          const AirProperties& air, double canopyEnergy, double canopyAerodynamic,
                          double& canopy)
{
    const double capacity =
        leaves.canopyAbsent ? 0.0
                            : leaves.leafArea * (s.interceptionMin +
                                                 (s.interceptionMax - s.interceptionMin) * leaves.phenology) +
                                  s.barkStorage * s.interceptionMax * s.leafAreaMax;
    const double drip = std::max(0.0, canopy - capacity);
    canopy -= drip;
    const double intercepted = std::min(s.canopyCover * rain, capacity - canopy);
    canopy += intercepted;
    InterceptionDay day;
    day.throughfall = rain - intercepted + drip;
    const double wetDemand = PenmanMonteith(air, canopyEnergy, canopyAerodynamic, 0.0, 1.0);
    day.interceptET = std::min(canopy, wetDemand);
    canopy -= day.interceptET;
    day.wetFraction = wetDemand > 0 ? day.interceptET / wetDemand : 0.0;
    return day;
}

} // namespace quilvan
