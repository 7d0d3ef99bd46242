#pragma once

#include "day_record.h"
#include "soil_layer.h"

#include <array>
#include <vector>

namespace quilvan {

// The rates the day's soil water loop works with, cm d-1 (throughfall cm).
struct SoilDemand {
    double throughfall = 0;
    double soilEvap = 0;
    std::array<double, 2> uptake{};
};

// The soil water through the day in `steps` sub-steps: infiltration,
// evaporation and root uptake, Darcy-Buckingham flow between layers that
// never passes hydrostatic equilibrium, and exact free drainage from the
// bottom. Updates water (W_i) and fills the day's soil fluxes in day.
void SoilWaterDay(const std::vector<Layer>& layers, std::vector<double>& water, const SoilDemand& demand,
                  std::size_t season, int rootLayers, int steps, DayRecord& day);

} // namespace quilvan
