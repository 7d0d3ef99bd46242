// Air properties: saturation and actual vapour pressure, the slope of the saturation curve, latent heat,
// the psychrometric constant, air density, and the Penman-Monteith operator.
// Units: pressure in kPa, temperature in degrees C, energy in MJ (kg-1 or m-2 d-1), evaporation in cm d-1.
// After FAO-56 (Allen et al. 1998, eqs 3, 8, 11-13) and Monteith (1965); the engine model's Step 4.

#include "processes/air_properties.h"

#include <algorithm>
#include <cmath>

namespace quilvan {

double SaturationPressureKpa(double temperature)
{
    return 0.6108 * std::exp(17.27 * temperature / (temperature + 237.3));
}

AirProperties ComputeAirProperties(double temperature, double saturationPressure, double vapourPressure,
                                   double airPressure, double specificHeat)
{
    AirProperties air;
    air.saturationPressure = saturationPressure;
    air.vapourCapped = vapourPressure > air.saturationPressure;
    air.vapourPressure = std::min(vapourPressure, air.saturationPressure);
    air.deficit = air.saturationPressure - air.vapourPressure;
    const double shifted = temperature + 237.3;
    air.slope = 4098.0 * air.saturationPressure / (shifted * shifted);
    air.latentHeat = 2.501 - 0.002361 * temperature;
    air.specificHeat = specificHeat;
    air.psychrometric = specificHeat * airPressure / (kMolarMassRatio * air.latentHeat);
    const double virtualTemperature =
        (temperature + 273.15) / (1.0 - 0.378 * air.vapourPressure / airPressure);
    air.density = 1000.0 * airPressure / (kDryAirGasConstant * virtualTemperature);
    return air;
}

double PenmanMonteith(const AirProperties& air, double availableEnergy, double aerodynamicResistance,
                      double surfaceResistance, double ratio)
{
    const double numerator = air.slope * availableEnergy + kSecondsPerDay * air.density * air.specificHeat *
                                                               ratio * air.deficit / aerodynamicResistance;
    const double denominator = air.slope + air.psychrometric * ratio *
                                               (aerodynamicResistance + surfaceResistance) /
                                               aerodynamicResistance;
    return std::max(0.0, numerator / denominator) / air.latentHeat / 10.0;
}

} // namespace quilvan
