// Energy partition: the aerodynamic and canopy resistances, and the split of net radiation between the
// canopy (Beer's law) and the soil less its heat flux.
// Units: resistances in s m-1, energy in MJ m-2 d-1 (the soil heat flux given in ly d-1).
// After Monteith and Unsworth (2013) and Campbell and Norman (1998); the engine model's Step 5.

#include "processes/energy_partition.h"

#include "processes/air_properties.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace quilvan {

namespace {

constexpr double kExtinction = 0.5; // k of Beer's law for the canopy

// The flux into a conducting soil leads its surface temperature, which
// peaks near day 196 in the north, by an eighth of a year: its phase in the
// north and in the south.
constexpr std::array<int, 2> kHeatPhases{150, 333};

double HeatCosine(int dayOfYear, std::size_t hemisphere, int yearLength)
{
    return std::cos(2.0 * std::numbers::pi * (dayOfYear - kHeatPhases[hemisphere]) / yearLength);
}

// The soil heat's course is the calendar's alone: each year length's days
// are taken once, not again in every run of a sweep.
double SoilHeatCosine(int dayOfYear, std::size_t hemisphere, int yearLength)
{
    using Table = std::array<std::array<double, 367>, 2>;
    const auto make = [](int length) {
        Table table{};
        for (std::size_t h = 0; h < table.size(); ++h)
            for (int day = 0; day <= 366; ++day)
                table[h][static_cast<std::size_t>(day)] = HeatCosine(day, h, length);
        return table;
    };
    static const std::array<Table, 2> tables{make(365), make(366)};
    if ((yearLength != 365 && yearLength != 366) || dayOfYear < 0 || dayOfYear > 366)
        return HeatCosine(dayOfYear, hemisphere, yearLength);
    return tables[static_cast<std::size_t>(yearLength - 365)][hemisphere]
                 [static_cast<std::size_t>(dayOfYear)];
}

} // namespace

EnergySite EnergySite::Of(const ModelParameters& p)
{
    return {p.leafLength, p.canopyCover, p.soilHeatMean, p.soilHeatAmplitude, p.latitude};
}

double SoilShare(const EnergySite& site, double leafArea)
{
    if (leafArea != site.lastLeafArea) {
        const double cover = site.canopyCover;
        site.lastLeafArea = leafArea;
        site.lastSoilShare =
            leafArea > 0 ? (1.0 - cover) + cover * std::exp(-kExtinction * leafArea / cover) : 1.0;
    }
    return site.lastSoilShare;
}

double SoilHeatFlux(const EnergySite& site, int dayOfYear, int yearLength)
{
    const std::size_t hemisphere = site.latitude >= 0 ? 0 : 1;
    return kLangley *
           (site.soilHeatMean + site.soilHeatAmplitude * SoilHeatCosine(dayOfYear, hemisphere, yearLength));
}

EnergyDay PartitionEnergy(const EnergySite& site, double rxu, double leafArea, double windSpeed,
                          double netRadiation, int dayOfYear, int yearLength)
{
    const double wind = std::max(windSpeed, kMinWindSpeed);
    const double aerodynamic = 100.0 * rxu / wind;
    const double boundary = 100.0 * std::sqrt(site.leafLength / wind);
    const double toSoil = SoilShare(site, leafArea);
    const double soilHeat = SoilHeatFlux(site, dayOfYear, yearLength);
    EnergyDay day;
    day.canopyAerodynamic = aerodynamic + boundary / (2.0 * std::max(leafArea, 0.1));
    day.canopyEnergy = (1.0 - toSoil) * netRadiation;
    day.soilEnergy = toSoil * netRadiation - soilHeat;
    return day;
}

} // namespace quilvan
