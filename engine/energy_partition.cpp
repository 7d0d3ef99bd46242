#include "energy_partition.h"

#include "air_properties.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quilvan {

namespace {

constexpr double kExtinction = 0.5; // k of Beer's law for the canopy

} // namespace

EnergySite EnergySite::Of(const ModelParameters& p)
{
    return {p.leafLength, p.canopyCover, p.soilHeatMean, p.soilHeatAmplitude, p.latitude};
}

EnergyDay PartitionEnergy(const EnergySite& site, double rxu, double leafArea, double windSpeed,
                          double netRadiation, int dayOfYear, int yearLength)
{
    const double wind = std::max(windSpeed, kMinWindSpeed);
    const double aerodynamic = 100.0 * rxu / wind;
    const double boundary = 100.0 * std::sqrt(site.leafLength / wind);
    const double cover = site.canopyCover;
    const double toSoil =
        leafArea > 0 ? (1.0 - cover) + cover * std::exp(-kExtinction * leafArea / cover) : 1.0;
    // The flux into a conducting soil leads its surface temperature, which
    // peaks near day 196 in the north, by an eighth of a year.
    const int heatPhase = site.latitude >= 0 ? 150 : 333;
    const double soilHeat =
        kLangley *
        (site.soilHeatMean +
         site.soilHeatAmplitude * std::cos(2.0 * std::numbers::pi * (dayOfYear - heatPhase) / yearLength));
    EnergyDay day;
    day.canopyAerodynamic = aerodynamic + boundary / (2.0 * std::max(leafArea, 0.1));
    day.canopyEnergy = (1.0 - toSoil) * netRadiation;
    day.soilEnergy = toSoil * netRadiation - soilHeat;
    return day;
}

} // namespace quilvan
