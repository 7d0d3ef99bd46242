#pragma once

// The day's temperature range: saturation vapour pressure and long-wave emission from the day's warmest and
// coldest hours. Units: temperatures in degrees C, pressures in kPa, radiation in MJ m-2 d-1. After FAO-56
// (Allen et al. 1998) eqs 12 and 39; the engine model's section 6.4.

#include "processes/air_properties.h"

namespace quilvan {

// e_s as the mean of e°(T + R/2) and e°(T - R/2), kPa: a day that swings
// about its mean holds more vapour at saturation than one at the mean.
double RangeSaturationPressure(double temperature, double range);

// sigma times the mean of (T_x + 273.16)^4 and (T_n + 273.16)^4, MJ m-2 d-1:
// the long-wave emission Rnl scales with it.
double RangeLongwaveEmission(double temperature, double range);

// The day's air with e_s from the range: the deficit, the cap of the
// vapour pressure and the air's density follow it, while the slope of the
// saturation curve stays at the mean temperature.
AirProperties RangeAirProperties(double temperature, double range, double vapourPressure, double airPressure,
                                 double specificHeat);

} // namespace quilvan
