#pragma once

// The day's processes of a batch up to the soil step, lane by lane as the
// scalar processes make them: the air, the net radiation, the canopy's
// resistance and the energy's split, interception, the soil evaporation
// and transpiration demands. What is a lane's alone and not arithmetic (its
// leaf area, its sun and slope, the suctions of its curves, Beer's law) it
// brings in from its scalar processes; the weather is every lane's.

#include "batched/soil_batch.h"

#include <array>

namespace quilvan::batched {

struct ProcessBatch {
    int rootLayers = 1; // the same in every run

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

    // The day's weather, every run's.
    double temperature = 0;
    double saturationPressure = 0;
    double vapourPressure = 0; // kPa, as given (before the cap at saturation)
    double rain = 0;
    double wind = 0;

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
};

// The day's processes of the first `lanes` lanes, as the scalar ones.
void DayProcesses(ProcessBatch& batch, int lanes);

} // namespace quilvan::batched
