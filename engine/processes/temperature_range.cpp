// The day's temperature range: saturation vapour pressure and long-wave emission from the day's warmest and
// coldest hours. Units: temperatures in degrees C, pressures in kPa, radiation in MJ m-2 d-1. After FAO-56
// (Allen et al. 1998) eqs 12 and 39; the engine model's section 6.4.

#include "processes/temperature_range.h"

namespace quilvan {

double RangeSaturationPressure(double temperature, double range)
{
    return 0.5 * (SaturationPressureKpa(temperature + 0.5 * range) +
                  SaturationPressureKpa(temperature - 0.5 * range));
}

double RangeLongwaveEmission(double temperature, double range)
{
    const double warm = temperature + 0.5 * range + 273.16;
    const double cold = temperature - 0.5 * range + 273.16;
    const double warm2 = warm * warm;
    const double cold2 = cold * cold;
    return kStefanBoltzmann * 0.5 * (warm2 * warm2 + cold2 * cold2);
}

AirProperties RangeAirProperties(double temperature, double range, double vapourPressure, double airPressure,
                                 double specificHeat)
{
    AirProperties air = ComputeAirProperties(temperature, RangeSaturationPressure(temperature, range),
                                             vapourPressure, airPressure, specificHeat);
    const double shifted = temperature + 237.3;
    air.slope = 4098.0 * SaturationPressureKpa(temperature) / (shifted * shifted);
    return air;
}

} // namespace quilvan
