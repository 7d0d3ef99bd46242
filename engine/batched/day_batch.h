#pragma once

// The day's processes of a batch up to the soil step, lane by lane as the
// scalar processes make them: the air, the net radiation, the canopy's
// resistance and the energy's split, interception, the soil evaporation
// and transpiration demands. What is a lane's alone and not arithmetic (its
// leaf area, its sun and slope, the suctions of its curves, Beer's law, its
// temperature range's e_s and emission) it brings in from its scalar
// processes, and with roots in every layer the split of its demand between
// them; the weather is every lane's.

#include "batched/soil_batch.h"

#include <array>

namespace quilvan::batched {

struct ProcessBatch {
    int rootLayers = 1; // the same in every run, at most 2
    // Roots in every layer (every run's): the transpiration's demand is
    // split by each run's scalar process (EveryLayerTranspirationDemand)
    // from what the batch gives it below.
    bool everyLayer = false;

    // Each run's constants, for the year.
    Lanes airPressure;  // kPa
    Lanes specificHeat; // MJ kg-1 K-1
    Lanes clearSkyFraction;
    Lanes leafLength;
    Lanes canopyCover;
    Lanes interceptionMin;
    Lanes interceptionMax;
    Lanes barkStorage;
    Lanes leafAreaMax;
    Lanes litterResistance;
    Lanes topThickness;
    Lanes topFieldCapacity;
    Lanes residual; // theta_r
    Lanes topResidualWater;
    std::array<Lanes, 2> rootWeight;
    std::array<Lanes, 2> fieldCapacitySuction; // of the root layers
    // By season, summer first.
    std::array<Lanes, 2> albedo;
    std::array<Lanes, 2> rxu;
    std::array<Lanes, 2> minStomatalRes;
    std::array<Lanes, 2> maxStomatalRes;
    std::array<Lanes, 2> convLatentRatio;
    std::array<Lanes, 2> suctionAtMaxRes;
    std::array<std::array<Lanes, 2>, 2> limitWater; // [season][root layer]
    Lanes vpdHalf;                                  // D0, kPa, of the runs whose stomata feel dry air
    Lanes dryAirOn;                                 // 1 in those runs
    bool anyDryAir = false;

    // The day's weather, every run's.
    double temperature = 0;
    double saturationPressure = 0;
    double vapourPressure = 0; // kPa, as given (before the cap at saturation)
    double rain = 0;
    double wind = 0;
    // With the day's temperature range in some run (ranged), each run's
    // e_s, the e_s its slope is taken at, and the long-wave emission before
    // the emissivity (its range's, or the mean temperature's).
    bool ranged = false;
    Lanes saturation;
    Lanes slopeSaturation;
    Lanes emission;
    // The weather's part of the last range a lane asked for.
    struct RangeDay {
        int record = 0;
        double range = 0;
        double saturation = 0;
        double slopeSaturation = 0;
        double emission = 0;
    };
    RangeDay rangeDay;

    // Each run's day, from its scalar processes.
    Lanes winter; // 1 in winter, 0 in summer
    Lanes leafArea;
    Lanes phenology;
    Lanes canopyAbsent; // 1 when absent
    Lanes extraterrestrial;
    Lanes global; // Rs, MJ m-2 d-1
    Lanes tilt;
    Lanes soilShare;
    Lanes soilHeat;
    std::array<Lanes, 2> water;   // of the root layers at the start of the day
    std::array<Lanes, 2> suction; // at that water
    Lanes canopy;                 // C, which the day changes

    // What the day gives the soil step and the day's record.
    Lanes netRadiation;
    Lanes throughfall;
    Lanes interceptET;
    Lanes soilEvap;
    std::array<Lanes, 2> uptake;
    // With every layer's roots: the air and the canopy's day that their
    // demand is made of.
    Lanes vapour; // e_a, kPa (at most e_s)
    Lanes deficit;
    Lanes slope;
    Lanes psychrometric;
    Lanes density;
    double latentHeat = 0;
    Lanes canopyEnergy;
    Lanes canopyAerodynamic;
    Lanes wetFraction;
    Lanes dryAir;
};

// The day's processes of the first `lanes` lanes, as the scalar ones.
void DayProcesses(ProcessBatch& batch, int lanes);

} // namespace quilvan::batched
