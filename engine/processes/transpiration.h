#pragma once

// Transpiration demand: the Penman-Monteith rate of the canopy's resistance, reduced by the root zone's
// suction, split between the root layers and capped by the water they hold.
// Units: cm d-1, resistances in s m-1 (the stomata's given in s cm-1), suction in cm of water.
// After Jarvis (1976), Feddes et al. (1978) and FAO-56 (active leaf area); the engine model's Step 8.

#include "processes/air_properties.h"
#include "processes/model_types.h"
#include "processes/soil_layer.h"

#include <array>
#include <vector>

namespace quilvan {

// The day's root uptake rates from layers 1 and 2, cm d-1: the season's
// Penman-Monteith transpiration of the dry part of the day, its canopy
// conductance lowered linearly by the suction of the root layers, split by
// root weight and stress and capped at the water each layer can give (layer
// 1 after the day's soil evaporation). season is 0 in summer, 1 in winter.
std::array<double, 2> TranspirationDemand(const SeasonParameters& set, std::size_t season,
                                          const std::array<double, 2>& rootWeight,
                                          const std::vector<Layer>& layers, const std::vector<double>& water,
                                          int rootLayers, double leafArea, const AirProperties& air,
                                          double canopyEnergy, double canopyAerodynamic, double wetFraction,
                                          double soilEvap);

} // namespace quilvan
