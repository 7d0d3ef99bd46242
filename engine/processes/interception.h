#pragma once

// Interception: a daily bucket filled by rain on the leaves and emptied by the evaporation of a wet canopy.
// Units: water in cm over the ground, energy in MJ m-2 d-1, resistances in s m-1.
// After Rutter et al. (1971) and Gash (1979); the engine model's Step 6.

#include "processes/air_properties.h"
#include "processes/leaf_area.h"
#include "processes/model_types.h"

namespace quilvan {

// What the canopy store reads.
struct CanopyStorage {
    double interceptionMin = 0.01; // cm per unit LAI
    double interceptionMax = 0.02;
    double barkStorage = 0.2; // f_b
    double leafAreaMax = 4;
    double canopyCover = 1; // c_f

    static CanopyStorage Of(const ModelParameters& p);
};

struct InterceptionDay {
    double throughfall = 0; // cm reaching the ground
    double interceptET = 0; // cm evaporated from the canopy store
    double wetFraction = 0; // of the day the canopy is wet
};

// The day's rain through a Rutter/Gash-type canopy store: the store drips
// what it can no longer hold, catches rain up to its capacity and
// evaporates at the wet-canopy Penman-Monteith rate, with c = 1 because the
// intercepted water stands on both faces of a leaf. canopy is C, cm.
InterceptionDay Intercept(const CanopyStorage& storage, const LeafDay& leaves, double rain,
                          const AirProperties& air, double canopyEnergy, double canopyAerodynamic,
                          double& canopy);

} // namespace quilvan
