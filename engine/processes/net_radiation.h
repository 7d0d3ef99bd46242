#pragma once

// Net radiation: the day's solar radiation on the slope less its albedo, less the net long-wave radiation.
// Units: MJ m-2 d-1 (the climate's radiation in ly), temperature in degrees C.
// After FAO-56 eqs 38-39 and the isotropic sky of Liu and Jordan (Duffie and Beckman 2013); the engine
// model's Step 3.

#include "processes/air_properties.h"
#include "processes/model_types.h"
#include "processes/solar_day.h"

namespace quilvan {

// What the radiation of a day reads.
struct RadiationSite {
    double latitude = 40;              // degrees
    double slope = 0;                  // degrees
    double aspect = 180;               // degrees
    double airPressure = 101.3;        // kPa
    double clearSkyFraction = 0.75;    // Rso / Ra at that pressure
    bool fromExtraterrestrial = false; // no radiation given: Rs = 0.5 Ra

    static RadiationSite Of(const ModelParameters& p, const ClimateSeries& climate);
};

struct RadiationDay {
    double tiltFactor = 1;   // F
    double netRadiation = 0; // Rn, MJ m-2 d-1
};

// The net radiation on the slope: the day's global radiation tilted, less
// the net long-wave loss (FAO-56). albedo is the season's; beamRatios is
// the run's table for this site.
RadiationDay NetRadiation(const RadiationSite& site, int dayOfYear, int yearLength, const DayWeather& weather,
                          const AirProperties& air, double albedo, BeamRatioTable& beamRatios);

} // namespace quilvan
