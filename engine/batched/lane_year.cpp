/*
 * Takes one run through its year, each day split around work the batch does for several runs at
 * once. PrepareDay writes the run's inputs into its lane, DemandOfDay reads the lane's results
 * back and forms the demands on the soil, and EndDay records, checks and sums the day. These steps
 * pass values through members such as m_leafDay, m_season and m_canopy, so they must run in that
 * order, within an opened month. Water and canopy store are references into the caller's
 * ModelState, which therefore advances in place.
 */
#include "batched/lane_year.h"

#include "processes/air_properties.h"
#include "processes/temperature_range.h"
#include "processes/transpiration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quilvan::batched {

// The day of year counts the calendar months before the current one, so it need not start at 1. If
// simulation month 1 is October and the year has 365 days, record 1 gets day of year 273 + 1 =
// 274.
std::vector<DayPlace> DaysOf(const ClimateSeries& climate)
{
    std::vector<DayPlace> days;
    std::size_t record = 0;
    for (int m = 1; m <= 12; ++m) {
        const int calendar = climate.CalendarMonth(m);
        int before = 0;
        for (int c = 1; c < calendar; ++c)
            before += climate.monthLength[static_cast<std::size_t>(c - 1)];
        const int length = climate.monthLength[static_cast<std::size_t>(calendar - 1)];
        // The list ends early when the climate has fewer records than its months have days;
        // records past the twelfth month are left out.
        for (int d = 1; d <= length && record < climate.days.size(); ++d, ++record)
            days.push_back({static_cast<int>(record) + 1, m, before + d});
    }
    return days;
}

// The input, the state and the beam ratio table are held by reference and must outlive this
// object. Members are initialized in their declared order, so m_p and m_yearLength have to stay
// declared ahead of the members built from them.
LaneYear::LaneYear(const ModelInput& input, ModelState& state, BeamRatioTable& beamRatios)
    : m_input(input), m_p(input.parameters), m_layers(MakeLayers(input.parameters)), m_water(state.water),
      m_canopy(state.canopy), m_yearLength(input.climate.YearLength()),
      m_leafSeason(LeafSeasonOf(m_p, m_yearLength)), m_radiation(RadiationSite::Of(m_p, input.climate)),
      m_energy(EnergySite::Of(m_p)), m_storage(CanopyStorage::Of(m_p)), m_beamRatios(beamRatios)
{
    // Opened before the first day so that the annual balance starts from the state's initial water
    // and canopy store.
    OpenBlock(m_budget.blocks[kAnnualBlock]);
}

double LaneYear::SoilStorage() const
{
    return SoilWaterSum(m_water);
}

void LaneYear::OpenBlock(BudgetBlock& block) const
{
    OpenBudgetBlock(block, m_p, m_water, m_canopy);
}

void LaneYear::CloseBlock(BudgetBlock& block) const
{
    CloseBudgetBlock(block, m_p, m_water, m_canopy);
}

void LaneYear::OpenMonth(int month)
{
    OpenBlock(m_budget.blocks[static_cast<std::size_t>(month - 1)]);
}

// The block is closed on the water as it stands now, so the month's last EndDay must have run and
// the next month's first soil step must not.
void LaneYear::CloseMonth(int month)
{
    BudgetBlock& block = m_budget.blocks[static_cast<std::size_t>(month - 1)];
    CloseBlock(block);
    DeriveBudgetBlock(block, m_p);
}

WaterBudget LaneYear::Finish()
{
    BudgetBlock& annual = m_budget.blocks[kAnnualBlock];
    CloseBlock(annual);
    DeriveBudgetBlock(annual, m_p);
    return m_budget;
}

void LaneYear::SetConstants(ProcessBatch& b, std::size_t l) const
{
    const ModelParameters& p = m_p;
    const Layer& top = m_layers[0];
    // These two settings belong to the whole batch and the last lane set wins, so its runs must
    // agree on them. In contrast, ranged and anyDryAir accumulate: one run with the option turns
    // it on for the batch.
    b.rootLayers = std::min(p.RootLayerCount(), 2);
    b.everyLayer = p.options.RootsInEveryLayer();
    b.ranged = b.ranged || p.options.temperatureRange.has_value();
    b.vpdHalf[l] = p.options.vpdHalf.value_or(1);
    b.dryAirOn[l] = p.options.vpdHalf ? 1 : 0;
    b.anyDryAir = b.anyDryAir || p.options.vpdHalf.has_value();
    b.airPressure[l] = p.airPressure;
    b.specificHeat[l] = p.specificHeat;
    b.clearSkyFraction[l] = m_radiation.clearSkyFraction;
    b.leafLength[l] = m_energy.leafLength;
    b.canopyCover[l] = m_storage.canopyCover;
    b.interceptionMin[l] = m_storage.interceptionMin;
    b.interceptionMax[l] = m_storage.interceptionMax;
    b.barkStorage[l] = m_storage.barkStorage;
    b.leafAreaMax[l] = m_storage.leafAreaMax;
    b.litterResistance[l] = p.litterResistance;
    b.topThickness[l] = top.thickness;
    b.topFieldCapacity[l] = top.fieldCapacity;
    b.residual[l] = top.residual;
    b.topResidualWater[l] = top.residualWater;
    // The batch has two slots for root layers; a profile of a single layer gets zeros in the
    // second instead of a read past its end.
    for (std::size_t k = 0; k < 2; ++k) {
        b.rootWeight[k][l] = p.rootWeight[k];
        b.fieldCapacitySuction[k][l] = k < m_layers.size() ? m_layers[k].fieldCapacitySuction : 0;
    }
    for (std::size_t season = 0; season < 2; ++season) {
        const SeasonParameters& set = season == 0 ? p.summer : p.winter;
        b.albedo[season][l] = set.albedo;
        b.rxu[season][l] = set.rxu;
        b.minStomatalRes[season][l] = set.minStomatalRes;
        b.maxStomatalRes[season][l] = set.maxStomatalRes;
        b.convLatentRatio[season][l] = set.convLatentRatio;
        b.suctionAtMaxRes[season][l] = set.suctionAtMaxRes;
        for (std::size_t k = 0; k < 2; ++k)
            b.limitWater[season][k][l] = k < m_layers.size() ? m_layers[k].limitWater[season] : 0;
    }
}

void LaneYear::PrepareDay(const DayPlace& place, const DayWeather& weather, ProcessBatch& b, std::size_t l)
{
    // A fresh record keeps the previous day's fluxes and capped layer out of this one.
    m_day = DayRecord{};
    m_day.record = place.record;
    m_day.month = place.month;
    m_day.dayOfYear = place.dayOfYear;
    // Only the address is kept, and EndDay reads the rain through it, so the weather must stay
    // alive until then.
    m_weather = &weather;
    const int dayOfYear = place.dayOfYear;

    m_leafDay = SeasonAndLeafArea(m_leafSeason.calendar, m_leafSeason.year, dayOfYear);
    const SeasonParameters& set = m_leafDay.summer ? m_p.summer : m_p.winter;
    m_season = m_leafDay.summer ? 0 : 1;
    double saturation = weather.saturationPressure;
    // The flag is the batch's, so a run without a range of its own still has to fill these three
    // arrays when another lane has one.
    if (b.ranged) {
        // The day's range of its calendar month (0 without one), as the
        // scalar run's air and net radiation take it; lanes of the same
        // range share its weather's part.
        const std::optional<std::array<double, 12>>& ranges = m_p.options.temperatureRange;
        const double range =
            ranges ? (*ranges)[static_cast<std::size_t>(m_input.climate.CalendarMonth(place.month) - 1)]
                   : 0.0;
        const double t = weather.temperature;
        const double kelvin = t + 273.16;
        double slopeSaturation = saturation;
        double emission = kStefanBoltzmann * kelvin * kelvin * kelvin * kelvin;
        if (range != 0) {
            ProcessBatch::RangeDay& memo = b.rangeDay;
            // The key is the record and the range, without the temperature, so the lanes of a
            // batch must share the same weather for the memo to hold.
            if (!(memo.record == place.record && memo.range == range))
                memo = {place.record, range, RangeSaturationPressure(t, range), SaturationPressureKpa(t),
                        RangeLongwaveEmission(t, range)};
            saturation = memo.saturation;
            slopeSaturation = memo.slopeSaturation;
            emission = memo.emission;
        }
        b.saturation[l] = saturation;
        b.slopeSaturation[l] = slopeSaturation;
        b.emission[l] = emission;
    }
    // The comparison uses the saturation chosen above, so a temperature range can change which
    // days count. A vapour of 12 against a saturation of 1.1 counts, since 1.2 is larger.
    m_budget.cappedVapourDays += weather.vapour * 0.1 > saturation ? 1 : 0;

    // As NetRadiation takes the sun and the slope of the day.
    const SolarDay& sun = m_beamRatios.Sun(dayOfYear, m_yearLength);
    const double global =
        m_radiation.fromExtraterrestrial ? 0.5 * sun.extraterrestrial : weather.radiation * kLangley;
    b.winter[l] = m_leafDay.summer ? 0 : 1;
    b.leafArea[l] = m_leafDay.leafArea;
    b.phenology[l] = m_leafDay.phenology;
    b.canopyAbsent[l] = m_leafDay.canopyAbsent ? 1 : 0;
    b.extraterrestrial[l] = sun.extraterrestrial;
    b.global[l] = global;
    b.tilt[l] = m_beamRatios.Tilt(sun, dayOfYear, m_yearLength, set.albedo, global);
    b.soilShare[l] = SoilShare(m_energy, m_leafDay.leafArea);
    b.soilHeat[l] = SoilHeatFlux(m_energy, dayOfYear, m_yearLength);
    b.canopy[l] = m_canopy;
    // The suctions only where there are leaves, as TranspirationDemand asks.
    const bool leaves = m_leafDay.leafArea > 1e-6 && !b.everyLayer;
    // Slots beyond the root layers are zeroed. With roots in every layer no suction is taken here,
    // because DemandOfDay hands the layers and their water to EveryLayerTranspirationDemand.
    for (std::size_t k = 0; k < 2; ++k) {
        const bool root = static_cast<int>(k) < m_p.RootLayerCount();
        b.water[k][l] = root ? m_water[k] : 0;
        b.suction[k][l] = root && leaves ? m_layers[k].Suction(m_water[k]) : 0;
    }
}

// Must follow the batch's processes, since it stores the lane's new canopy store in the state. The
// returned steps are still 0: SetSteps fills them in, along with the capped layer that EndDay
// reads.
LaneYear::SoilDay LaneYear::DemandOfDay(const ProcessBatch& b, std::size_t l)
{
    m_radiationDay.tiltFactor = b.tilt[l];
    m_radiationDay.netRadiation = b.netRadiation[l];
    m_canopyDay.throughfall = b.throughfall[l];
    m_canopyDay.interceptET = b.interceptET[l];
    m_canopy = b.canopy[l];
    SoilDay soil;
    soil.season = m_season;
    soil.demand.throughfall = b.throughfall[l];
    soil.demand.soilEvap = b.soilEvap[l];
    if (b.everyLayer) {
        AirProperties air;
        air.vapourPressure = b.vapour[l];
        air.deficit = b.deficit[l];
        air.slope = b.slope[l];
        air.latentHeat = b.latentHeat;
        air.psychrometric = b.psychrometric[l];
        air.density = b.density[l];
        air.specificHeat = b.specificHeat[l];
        const SeasonParameters& set = m_leafDay.summer ? m_p.summer : m_p.winter;
        // m_water is still the water from before the soil step, and the soil evaporation must
        // already be set because it is passed in here.
        soil.demand.uptake = EveryLayerTranspirationDemand(
            set, m_season, m_p.layerRootWeight, m_layers, m_water, m_leafDay.leafArea, air, b.canopyEnergy[l],
            b.canopyAerodynamic[l], b.wetFraction[l], soil.demand.soilEvap, b.dryAir[l]);
    } else
        soil.demand.uptake = {b.uptake[0][l], b.uptake[1][l]};
    soil.demand.bottomFactor = m_p.options.bottomDrainFactor;
    soil.demand.waterTable = m_waterTable;
    return soil;
}

// Works on the run's own water and day record, so nothing needs copying from the batch before
// EndDay.
void LaneYear::ScalarSoilDay(const SoilDay& soil)
{
    SoilWaterDay(m_layers, m_water, soil.demand, soil.season, m_p.RootLayerCount(), soil.steps, m_day);
}

std::optional<EngineFailure> LaneYear::EndDay()
{
    DayRecord& day = m_day;
    day.summer = m_leafDay.summer;
    day.leafArea = m_leafDay.leafArea;
    // Under leaf-out from warmth, 0 records that no such day was found.
    day.leafOutDay = m_p.options.LeafOutFromWarmth() ? m_p.warmthLeafOutDay.value_or(0) : m_p.leafOutStart;
    day.tiltFactor = m_radiationDay.tiltFactor;
    day.netRadiation = m_radiationDay.netRadiation;
    day.rain = m_weather->rain;
    day.throughfall = m_canopyDay.throughfall;
    day.interceptET = m_canopyDay.interceptET;
    day.canopyStore = m_canopy;
    for (std::size_t k = 0; k < m_water.size(); ++k)
        day.water[k] = m_water[k];
    day.soilStorage = SoilStorage();
    day.cappedLayer = m_cappedLayer;
    if (day.cappedLayer > 0) {
        // The first capped day keeps its details and later ones only raise the count: caps on
        // records 40 and 41 leave record 40 with days = 2.
        if (m_budget.subStepCap.days == 0)
            m_budget.subStepCap = {0, day.record, day.dayOfYear, day.cappedLayer, day.subSteps};
        ++m_budget.subStepCap.days;
    }
    // A failing day returns before the sums, so it enters neither the blocks nor the kept days,
    // though the cap counters above already include it.
    if (auto failure = CheckDay(day))
        return failure;
    AddDayToBlock(m_budget.blocks[static_cast<std::size_t>(day.month - 1)], m_p, day);
    AddDayToBlock(m_budget.blocks[kAnnualBlock], m_p, day);
    if (m_days)
        m_days->push_back(day);
    return std::nullopt;
}

std::optional<EngineFailure> LaneYear::CheckDay(const DayRecord& day) const
{
    return CheckDayState(day, m_layers, m_water, m_canopy);
}

} // namespace quilvan::batched
