#pragma once

#include "processes/retention_curve.h"

#include <array>
#include <string>
#include <vector>

// The plain values the processes read: the parameters of a run and its
// weather, in the engine's units. The input reader fills them; nothing here
// reads a file.

namespace quilvan {

inline constexpr double kCmWaterPerBar = 1019.716;

// The most sub-steps the soil water loop takes in a day where Nsub doubled
// six times gives fewer: thin permeable profiles (0.5 cm layers of Ks 1e5
// cm/d) come within 1 % of runs of many more sub-steps there, and half of
// it left them 1.3 % away.
inline constexpr int kDaySubStepCap = 8192;

// One soil layer, in the engine's units (cm, cm d-1, volume fractions).
struct SoilLayer {
    double thickness = 0;       // d_i
    double porosity = 0;        // phi_i
    double fieldCapacity = 0;   // theta_fc,i
    double initialWater = 0;    // W0_i, cm
    double satConductivity = 0; // Ks_i
    RetentionCurve retention;
};

// The values that change between the summer and the winter season.
struct SeasonParameters {
    double minStomatalRes = 0;  // s cm-1
    double maxStomatalRes = 0;  // s cm-1
    double convLatentRatio = 1; // c
    double albedo = 0;          // fraction
    double suctionAtMaxRes = 0; // s_x, cm of water
    double rxu = 0;             // (s cm-1)(m s-1)
};

struct ModelParameters {
    std::vector<SoilLayer> layers; // 1 to 5
    double residualWater = 0;      // theta_r
    double conductivityExponent = 11;
    int subSteps = 24;                      // Nsub
    int subStepCap = kDaySubStepCap;        // sub-steps a day at most, beyond Nsub x 64
    double aspect = 180;                    // degrees, 0..360
    double slope = 0;                       // degrees
    double latitude = 40;                   // degrees
    double airPressure = 101.3;             // kPa
    double specificHeat = 1.013e-3;         // MJ kg-1 K-1
    double leafLength = 0.05;               // m
    double canopyCover = 1;                 // c_f
    std::array<double, 2> rootWeight{1, 0}; // w_1, w_2, summing to 1 over the root layers
    double soilHeatMean = 0;                // G_0, ly d-1
    double soilHeatAmplitude = 0;           // G_1, ly d-1
    double barkStorage = 0.2;               // f_b
    int summerStart = 135;                  // J_s1
    int summerEnd = 289;                    // J_s2
    double interceptionMin = 0.01;          // cm per unit LAI
    double interceptionMax = 0.02;
    double leafAreaMin = 0;
    double leafAreaMax = 4;
    int leafOutStart = 120;  // J_a
    int leafOutEnd = 150;    // J_b
    int leafFallStart = 270; // J_c
    int leafFallEnd = 300;   // J_e
    SeasonParameters summer;
    SeasonParameters winter;
    double litterResistance = 0; // R_L, d

    int RootLayerCount() const { return layers.size() < 2 ? static_cast<int>(layers.size()) : 2; }
};

// One day of weather, complete and in range.
struct DayWeather {
    double rain = 0;        // cm
    double radiation = 0;   // ly
    double vapour = 0;      // mbar
    double temperature = 0; // degrees C
    double wind = 0;        // m s-1
    // e_s at the temperature, kPa: taken as the climate is read, since it is
    // the climate's alone (a sweep's runs share one climate).
    double saturationPressure = 0;
};

struct ClimateSeries {
    std::string title;
    std::array<int, 12> monthLength{}; // by calendar month, January first
    int startMonth = 1;
    std::vector<DayWeather> days;               // in simulation order, one per day of the year
    bool radiationFromExtraterrestrial = false; // no radiation given: Rs = 0.5 Ra

    int YearLength() const;
    // The calendar month (1..12) of simulation month m (1..12).
    int CalendarMonth(int m) const { return (startMonth - 1 + m - 1) % 12 + 1; }
};

struct ModelInput {
    ModelParameters parameters;
    ClimateSeries climate;
};

} // namespace quilvan
