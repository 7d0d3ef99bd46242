// Net radiation: the day's solar radiation on the slope less its albedo, less the net long-wave radiation.
// Units: MJ m-2 d-1 (the climate's radiation in ly), temperature in degrees C.
// After FAO-56 eqs 38-39 and the isotropic sky of Liu and Jordan (Duffie and Beckman 2013); the engine
// model's Step 3.

#include "processes/net_radiation.h"

#include <algorithm>
#include <cmath>

namespace quilvan {

RadiationSite RadiationSite::Of(const ModelParameters& p, const ClimateSeries& climate)
{
    return {p.latitude,
            p.slope,
            p.aspect,
            p.airPressure,
            ClearSkyFraction(p.airPressure),
            climate.radiationFromExtraterrestrial};
}

RadiationDay NetRadiation(const RadiationSite& site, int dayOfYear, int yearLength, const DayWeather& weather,
                          const AirProperties& air, double albedo, BeamRatioTable& beamRatios)
{
    // The table is the site's, so the sun's course of the day is the one
    // ComputeSolarDay gives at site.latitude.
    const SolarDay& sun = beamRatios.Sun(dayOfYear, yearLength);
    const double clearSky = site.clearSkyFraction * sun.extraterrestrial;
    const double global =
        site.fromExtraterrestrial ? 0.5 * sun.extraterrestrial : weather.radiation * kLangley;
    RadiationDay day;
    day.tiltFactor = beamRatios.Tilt(sun, dayOfYear, yearLength, albedo, global);
    const double relative = clearSky < 0.5 ? 0.5 : std::clamp(global / clearSky, 0.3, 1.0);
    const double kelvin = weather.temperature + 273.16;
    const double longwave = kStefanBoltzmann * kelvin * kelvin * kelvin * kelvin *
                            std::max(0.0, 0.34 - 0.14 * std::sqrt(air.vapourPressure)) *
                            (1.35 * relative - 0.35);
    day.netRadiation = (1.0 - albedo) * global * day.tiltFactor - longwave;
    return day;
}

} // namespace quilvan
