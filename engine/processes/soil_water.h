#pragma once

// Soil water: infiltration from a surface store that lasts the day, evaporation and root uptake,
// Darcy-Buckingham flow between layers and free drainage, in sub-steps of the day.
// Units: water in cm, fluxes in cm d-1, sub-steps in days.
// After Hillel (1998); the engine model's Step 9.

#include "processes/day_record.h"
#include "processes/soil_layer.h"

#include <array>
#include <vector>

namespace quilvan {

// The rates the day's soil water loop works with, cm d-1 (throughfall cm).
struct SoilDemand {
    double throughfall = 0;
    double soilEvap = 0;
    std::array<double, 2> uptake{};
};

// The sub-steps of a day, and the layer that would have needed more than the
// cap allows (1-based; 0 when the day needs no more).
struct DaySteps {
    int steps = 0;
    int cappedLayer = 0;
};

// The sub-steps the day needs: subSteps (Nsub), doubled while one sub-step
// of Darcy flow between a pair (at its head gradient and its smaller
// conductivity) or of drainage (at unit gradient) could move more than a
// fiftieth of a pore span, each layer taken at the water it would hold if
// the day's throughfall filled the column from the top. Six doublings are
// always allowed, more while the day's sub-steps stay within cap; the layer
// named when the cap is reached is the bottom one for drainage, else the one
// of the fastest pair with the smaller pore span.
DaySteps DaySubSteps(const std::vector<Layer>& layers, const std::vector<double>& water, double throughfall,
                     int subSteps, int cap);

// The soil water through the day in `steps` sub-steps: infiltration from a
// surface store that lasts the day (what is left of it at the end runs off),
// evaporation and root uptake, Darcy-Buckingham flow between layers that
// never passes hydrostatic equilibrium, and exact free drainage from the
// bottom. Updates water (W_i) and fills the day's soil fluxes in day.
void SoilWaterDay(const std::vector<Layer>& layers, std::vector<double>& water, const SoilDemand& demand,
                  std::size_t season, int rootLayers, int steps, DayRecord& day);

// The same by the loop compiled for any x86-64, even where the machine has
// AVX2 and SoilWaterDay takes the loop compiled for it: both give the same
// bits, and the tests compare them.
void SoilWaterDayBaseline(const std::vector<Layer>& layers, std::vector<double>& water,
                          const SoilDemand& demand, std::size_t season, int rootLayers, int steps,
                          DayRecord& day);

} // namespace quilvan
