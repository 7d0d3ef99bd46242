#pragma once

// Energy partition: the aerodynamic and canopy resistances, and the split of net radiation between the
// canopy (Beer's law) and the soil less its heat flux.
// Units: resistances in s m-1, energy in MJ m-2 d-1 (the soil heat flux given in ly d-1).
// After Monteith and Unsworth (2013) and Campbell and Norman (1998); the engine model's Step 5.

#include "processes/model_types.h"

#include <limits>

namespace quilvan {

// What the resistances and the split of the energy read.
struct EnergySite {
    double leafLength = 0.05; // m
    double canopyCover = 1;   // c_f
    double soilHeatMean = 0;  // G_0, ly d-1
    double soilHeatAmplitude = 0;
    double latitude = 40; // degrees
    // The soil's share by Beer's law at the leaf area asked last: the leaf
    // area stays the same through most of the year. A run's own site only.
    mutable double lastLeafArea = std::numeric_limits<double>::quiet_NaN();
    mutable double lastSoilShare = 1;

    static EnergySite Of(const ModelParameters& p);
};

struct EnergyDay {
    double canopyAerodynamic = 0; // r_ac, s m-1
    double canopyEnergy = 0;      // A_c, MJ m-2 d-1
    double soilEnergy = 0;        // A_s
};

// The fraction of net radiation that reaches the soil at a leaf area
// (Beer's law), and the soil heat flux of a day, MJ m-2 d-1: the parts of
// PartitionEnergy that the batched model takes lane by lane.
double SoilShare(const EnergySite& site, double leafArea);
double SoilHeatFlux(const EnergySite& site, int dayOfYear, int yearLength);

// The canopy's aerodynamic resistance and the net radiation split between
// canopy and soil by Beer's law, the soil heat flux taken from the soil's
// share. rxu is the season's.
EnergyDay PartitionEnergy(const EnergySite& site, double rxu, double leafArea, double windSpeed,
                          double netRadiation, int dayOfYear, int yearLength);

} // namespace quilvan
