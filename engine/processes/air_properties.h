#pragma once

// Air properties: saturation and actual vapour pressure, the slope of the saturation curve, latent heat,
// the psychrometric constant, air density, and the Penman-Monteith operator.
// Units: pressure in kPa, temperature in degrees C, energy in MJ (kg-1 or m-2 d-1), evaporation in cm d-1.
// After FAO-56 (Allen et al. 1998, eqs 3, 8, 11-13) and Monteith (1965); the engine model's Step 4.

namespace quilvan {

// Physical constants of the energy balance (FAO-56 units: kPa, MJ, degrees C).
inline constexpr double kLangley = 0.04184;          // MJ m-2 per ly
inline constexpr double kStefanBoltzmann = 4.903e-9; // MJ K-4 m-2 d-1
inline constexpr double kMolarMassRatio = 0.622;     // water / dry air
inline constexpr double kDryAirGasConstant = 287.05; // J kg-1 K-1
inline constexpr double kSecondsPerDay = 86400.0;
inline constexpr double kMinWindSpeed = 0.5; // m s-1

// The day's air, from the daily mean temperature alone: e_s is taken at the
// mean temperature, a simplification the daily data forces.
struct AirProperties {
    double saturationPressure = 0; // e_s, kPa
    double vapourPressure = 0;     // e_a, kPa (at most e_s)
    double deficit = 0;            // D = e_s - e_a, kPa
    double slope = 0;              // Delta, kPa K-1
    double latentHeat = 0;         // lambda, MJ kg-1
    double psychrometric = 0;      // gamma, kPa K-1
    double density = 0;            // rho_a, kg m-3
    double specificHeat = 0;       // c_p, MJ kg-1 K-1
    bool vapourCapped = false;     // the given vapour pressure was above e_s
};

double SaturationPressureKpa(double temperature);

// temperature degrees C, e_s at it (as the climate holds it), vapour
// pressure, air pressure kPa, c_p MJ kg-1 K-1.
AirProperties ComputeAirProperties(double temperature, double saturationPressure, double vapourPressure,
                                   double airPressure, double specificHeat);

// Penman-Monteith in resistance form, cm of water per day. availableEnergy in
// MJ m-2 d-1, resistances in s m-1; ratio is the convective/latent
// conductance ratio c, so that r_H = r_A / c and r_V = r_A.
double PenmanMonteith(const AirProperties& air, double availableEnergy, double aerodynamicResistance,
                      double surfaceResistance, double ratio);

} // namespace quilvan
