#pragma once

// Soil evaporation demand: the energy-limited rate of the energy reaching the soil, limited by the water of
// layer 1 and, in series, by the litter as a linear reservoir.
// Units: cm d-1, energy in MJ m-2 d-1, the litter's time constant in days.
// After Ritchie (1972) and FAO-56's Kr; the engine model's Step 7.

#include "processes/air_properties.h"
#include "processes/soil_layer.h"

namespace quilvan {

// The day's soil evaporation demand from layer 1, cm d-1: the energy-limited
// rate of the energy reaching the soil, limited by the start-of-day water of
// layer 1 and, in series, by the litter as a linear reservoir with time
// constant litterResistance (days; 0: no litter).
double SoilEvaporationDemand(const Layer& top, double water, double litterResistance,
                             const AirProperties& air, double soilEnergy);

} // namespace quilvan
