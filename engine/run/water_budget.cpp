/*
 * Simulates one climate year day by day and sums its water flows into monthly and annual budget
 * blocks. RunWaterBalance checks the input's sizes, picks the table of beam ratios and hands over
 * to WaterBalanceRun, which changes the caller's ModelState in place. Each day goes through
 * SimulateDay and CheckDay before it is added to its month and to the annual block. A block has to
 * be opened before its first day, closed after its last and derived after closing, because the
 * balance compares the stores at both ends.
 */
#include "run/water_budget.h"

#include "processes/dry_air_stomata.h"
#include "processes/energy_partition.h"
#include "processes/interception.h"
#include "processes/leaf_area.h"
#include "processes/leaf_out.h"
#include "processes/net_radiation.h"
#include "processes/soil_evaporation.h"
#include "processes/soil_layer.h"
#include "processes/soil_water.h"
#include "processes/temperature_range.h"
#include "processes/transpiration.h"
#include "processes/water_table.h"

#include <cmath>
#include <cstdio>

namespace quilvan {

namespace {

// Slack for rounding: a layer filled or emptied exactly to its limit may land a few last digits
// outside it, which must not stop the run.
constexpr double kInvariantTolerance = 1e-9; // cm

// The link to the water table below the profile, if there is one: from the
// centre of the bottom layer down to the table.
const WaterTableLink* WaterTableOf(const ModelParameters& p, const std::vector<Layer>& layers)
{
    if (!p.options.waterTableDepth)
        return nullptr;
    // The address is kept for the whole run, so the link it points to has to stay alive and
    // unchanged until the run ends.
    return &ThreadWaterTableLink(layers.back(), WaterTableGap(p), p.options.bottomDrainFactor);
}

// One year's run. It refers to the caller's input, state and beam ratio table instead of copying
// them, so all three must outlive it. What depends only on the parameters and the site is worked
// out once in the constructor and reused every day.
class WaterBalanceRun {
public:
    // Members are initialised in the order of their declaration, so m_p, m_layers and m_yearLength
    // must stay declared ahead of the members computed from them.
    WaterBalanceRun(const ModelInput& input, ModelState& state, BeamRatioTable& beamRatios)
        : m_input(input), m_p(input.parameters), m_layers(MakeLayers(input.parameters)), m_water(state.water),
          m_canopy(state.canopy), m_yearLength(input.climate.YearLength()),
          m_leafSeason(LeafSeasonOf(m_p, m_yearLength)), m_radiation(RadiationSite::Of(m_p, input.climate)),
          m_energy(EnergySite::Of(m_p)), m_storage(CanopyStorage::Of(m_p)), m_beamRatios(beamRatios),
          m_waterTable(WaterTableOf(m_p, m_layers))
    {
    }

    std::expected<WaterBudget, EngineFailure> Run(std::vector<DayRecord>* days);

private:
    double SoilStorage() const { return SoilWaterSum(m_water); }
    void OpenBlock(BudgetBlock& block) const { OpenBudgetBlock(block, m_p, m_water, m_canopy); }
    void CloseBlock(BudgetBlock& block) const { CloseBudgetBlock(block, m_p, m_water, m_canopy); }

    // One day, in the order of its processes; fills the day's record.
    void SimulateDay(const DayWeather& weather, DayRecord& day, bool& vapourCapped);
    std::optional<EngineFailure> CheckDay(const DayRecord& day) const;

    const ModelInput& m_input;
    const ModelParameters& m_p;
    std::vector<Layer> m_layers;
    // The caller's own vector: each day's change is visible outside at once, also when the run
    // fails later.
    std::vector<double>& m_water; // W_i, cm
    double& m_canopy;             // C, cm
    const int m_yearLength;
    const LeafSeason m_leafSeason;
    const RadiationSite m_radiation;
    const EnergySite m_energy;
    const CanopyStorage m_storage;
    BeamRatioTable& m_beamRatios;
    // Null without a water table depth in the options.
    const WaterTableLink* const m_waterTable;
};

// Runs the processes in the order in which they need each other's results: leaves and air, net
// radiation, its split between canopy and soil, interception, then the soil's demands, which
// SoilWaterDay meets as far as it can. The caller must have set the record's month and dayOfYear,
// which are read here. The water and canopy store left behind are the next day's start.
void WaterBalanceRun::SimulateDay(const DayWeather& weather, DayRecord& day, bool& vapourCapped)
{
    const int yearLength = m_yearLength;
    const int dayOfYear = day.dayOfYear;

    const LeafDay leaves = SeasonAndLeafArea(m_leafSeason.calendar, m_leafSeason.year, dayOfYear);
    const SeasonParameters& set = leaves.summer ? m_p.summer : m_p.winter;
    // Index of the per-season values, in step with the parameter set chosen above: 0 for summer, 1
    // for winter.
    const std::size_t season = leaves.summer ? 0 : 1;

    // The day's temperature range of its calendar month, 0 without one.
    const ModelOptions& options = m_p.options;
    // day.month counts from the first simulated month, while the ranges are stored by calendar
    // month. In a climate that starts in October, month 1 is calendar month 10 and reads index 9.
    const double range =
        options.temperatureRange
            ? (*options
                    .temperatureRange)[static_cast<std::size_t>(m_input.climate.CalendarMonth(day.month) - 1)]
            : 0.0;
    const AirProperties air =
        range == 0 ? ComputeAirProperties(weather.temperature, weather.saturationPressure,
                                          weather.vapour * 0.1, m_p.airPressure, m_p.specificHeat)
                   : RangeAirProperties(weather.temperature, range, weather.vapour * 0.1, m_p.airPressure,
                                        m_p.specificHeat);
    vapourCapped = air.vapourCapped;

    const RadiationDay radiation =
        NetRadiation(m_radiation, dayOfYear, yearLength, weather, air, set.albedo, m_beamRatios, range);
    const EnergyDay energy = PartitionEnergy(m_energy, set.rxu, leaves.leafArea, weather.wind,
                                             radiation.netRadiation, dayOfYear, yearLength);
    const InterceptionDay canopy = Intercept(m_storage, leaves, weather.rain, air, energy.canopyEnergy,
                                             energy.canopyAerodynamic, m_canopy);

    SoilDemand demand;
    demand.throughfall = canopy.throughfall;
    // Worked out before the uptake, because both transpiration functions take the soil's
    // evaporation demand as an input.
    demand.soilEvap =
        SoilEvaporationDemand(m_layers[0], m_water[0], m_p.litterResistance, air, energy.soilEnergy);
    const double dryAir = options.vpdHalf ? DryAirFactor(air.deficit, *options.vpdHalf) : 1.0;
    if (options.RootsInEveryLayer()) {
        demand.uptake = EveryLayerTranspirationDemand(
            set, season, m_p.layerRootWeight, m_layers, m_water, leaves.leafArea, air, energy.canopyEnergy,
            energy.canopyAerodynamic, canopy.wetFraction, demand.soilEvap, dryAir);
    } else {
        const auto pair = TranspirationDemand(
            set, season, m_p.rootWeight, m_layers, m_water, m_p.RootLayerCount(), leaves.leafArea, air,
            energy.canopyEnergy, energy.canopyAerodynamic, canopy.wetFraction, demand.soilEvap, dryAir);
        demand.uptake = {pair[0], pair[1]};
    }
    demand.bottomFactor = options.bottomDrainFactor;
    demand.waterTable = m_waterTable;
    // The number of sub-steps is chosen from the water as it stands before the soil loop, so this
    // has to precede SoilWaterDay, which changes it.
    const DaySteps steps = DaySubSteps(m_layers, m_water, demand.throughfall, m_p.subSteps, m_p.subStepCap,
                                       demand.bottomFactor, demand.waterTable);
    SoilWaterDay(m_layers, m_water, demand, season, m_p.RootLayerCount(), steps.steps, day);
    day.cappedLayer = steps.cappedLayer;

    day.summer = leaves.summer;
    day.leafArea = leaves.leafArea;
    // With leaf-out from warmth, 0 means that no such day was found.
    day.leafOutDay = options.LeafOutFromWarmth() ? m_p.warmthLeafOutDay.value_or(0) : m_p.leafOutStart;
    day.tiltFactor = radiation.tiltFactor;
    day.netRadiation = radiation.netRadiation;
    day.rain = weather.rain;
    day.throughfall = canopy.throughfall;
    day.interceptET = canopy.interceptET;
    // The stores are recorded last, so the record shows them as they are at the end of the day.
    day.canopyStore = m_canopy;
    for (std::size_t k = 0; k < m_water.size(); ++k)
        day.water[k] = m_water[k];
    day.soilStorage = SoilStorage();
}

// Tests the live state the next day will start from, along with the flows in the record.
std::optional<EngineFailure> WaterBalanceRun::CheckDay(const DayRecord& day) const
{
    return CheckDayState(day, m_layers, m_water, m_canopy);
}

// Walks the climate days in order, split into twelve months from the first simulated one. A
// failing day ends the run at once: the caller's state then holds that day's amounts, while days
// holds only the records before it.
std::expected<WaterBudget, EngineFailure> WaterBalanceRun::Run(std::vector<DayRecord>* days)
{
    const ClimateSeries& climate = m_input.climate;
    WaterBudget budget;
    BudgetBlock& annual = budget.blocks[kAnnualBlock];
    OpenBlock(annual);
    std::size_t record = 0;
    for (int m = 1; m <= 12; ++m) {
        const int calendar = climate.CalendarMonth(m);
        // Days of the calendar year before this month, so that dayOfYear follows the calendar even
        // when the run starts later in it. For a start in October of a 365-day year it is 273, and
        // the first record gets day of year 274.
        int before = 0;
        for (int c = 1; c < calendar; ++c)
            before += climate.monthLength[static_cast<std::size_t>(c - 1)];
        BudgetBlock& month = budget.blocks[static_cast<std::size_t>(m - 1)];
        OpenBlock(month);
        const int length = climate.monthLength[static_cast<std::size_t>(calendar - 1)];
        // record runs on across the months and is never reset; its bound keeps the index inside
        // the climate series.
        for (int d = 1; d <= length && record < climate.days.size(); ++d, ++record) {
            DayRecord day;
            day.record = static_cast<int>(record) + 1;
            day.month = m;
            day.dayOfYear = before + d;
            bool capped = false;
            SimulateDay(climate.days[record], day, capped);
            budget.cappedVapourDays += capped ? 1 : 0;
            if (day.cappedLayer > 0) {
                // The first capped day fills in the details with a count of 0, and the increment
                // below makes it 1. Later capped days only raise the count.
                if (budget.subStepCap.days == 0)
                    budget.subStepCap = {0, day.record, day.dayOfYear, day.cappedLayer, day.subSteps};
                ++budget.subStepCap.days;
            }
            // Checked before the sums, so a bad day reaches neither a block nor the caller's
            // records.
            if (auto failure = CheckDay(day))
                return std::unexpected(*failure);
            AddDayToBlock(month, m_p, day);
            AddDayToBlock(annual, m_p, day);
            if (days)
                days->push_back(day);
        }
        // Closing comes first: the balance that DeriveBudgetBlock computes reads the closing
        // stores written here.
        CloseBlock(month);
        DeriveBudgetBlock(month, m_p);
    }
    // The annual block is summed from the days and not from the finished months; its opening
    // stores are those from before the first day.
    CloseBlock(annual);
    DeriveBudgetBlock(annual, m_p);
    return budget;
}

} // namespace

// Floating-point sums depend on their order, so opening and closing stores both use this one
// top-down sum.
double SoilWaterSum(std::span<const double> water)
{
    double sum = 0;
    for (double w : water)
        sum += w;
    return sum;
}

namespace {

// Needs at least RootLayerCount entries in water; deeper layers are left out.
double RootZoneWater(const ModelParameters& p, std::span<const double> water)
{
    double sum = 0;
    for (int i = 0; i < p.RootLayerCount(); ++i)
        sum += water[static_cast<std::size_t>(i)];
    return sum;
}

} // namespace

// Sets only the opening stores. The sums rely on the zeros a new BudgetBlock starts with, so a
// used block can't be reopened for another period without clearing it. At least one layer is
// required.
void OpenBudgetBlock(BudgetBlock& block, const ModelParameters& p, std::span<const double> water,
                     double canopy)
{
    block.soilStart = SoilWaterSum(water);
    block.canopyStart = canopy;
    block.layer1Start = water[0];
    block.rootZoneStart = RootZoneWater(p, water);
}

// Writes the stores as they stand at the end, not their change; DeriveBudgetBlock takes the
// difference from the opening values.
void CloseBudgetBlock(BudgetBlock& block, const ModelParameters& p, std::span<const double> water,
                      double canopy)
{
    block[BudgetQuantity::IntercepStore] = canopy;
    block[BudgetQuantity::SoilStorage] = SoilWaterSum(water);
    block.layer1End = water[0];
    block.rootZoneEnd = RootZoneWater(p, water);
}

// Adds flows only. The two storage rows belong to CloseBudgetBlock, and the totals to
// DeriveBudgetBlock.
void AddDayToBlock(BudgetBlock& block, const ModelParameters& p, const DayRecord& day)
{
    block[BudgetQuantity::Precipitation] += day.rain;
    block[BudgetQuantity::Infiltration] += day.infiltration;
    block[BudgetQuantity::InterceptEt] += day.interceptET;
    block[BudgetQuantity::RootUptake1] += day.uptake[0];
    // With roots in every layer ROOT UPTAKE 2 is layers 2..n: the budget
    // has two rows, the daily file gives every layer.
    if (p.options.RootsInEveryLayer()) {
        // Uptakes of 0.10, 0.05, 0.03 and 0.02 cm in four layers give 0.10 in ROOT UPTAKE 1 and
        // 0.05 + 0.03 + 0.02 = 0.10 in ROOT UPTAKE 2.
        double deeper = 0;
        for (std::size_t k = 1; k < p.layers.size(); ++k)
            deeper += day.uptake[k];
        block[BudgetQuantity::RootUptake2] += deeper;
    } else
        block[BudgetQuantity::RootUptake2] += day.uptake[1];
    block[BudgetQuantity::FluxBetween] += day.interfaceFlux[0];
    // Held here until DeriveBudgetBlock decides what crosses the root zone's bottom.
    block[BudgetQuantity::NetRzDrain] += day.interfaceFlux[1];
    block[BudgetQuantity::SoilEvap] += day.soilEvap;
    block[BudgetQuantity::Runoff] += day.runoff;
    block[BudgetQuantity::Drainage] += day.drainage;
}

// Expects a closed block. It assigns its rows and adds nothing to them, so a second call gives the
// same result.
void DeriveBudgetBlock(BudgetBlock& block, const ModelParameters& p)
{
    const std::size_t n = p.layers.size();
    if (n < 2)
        block[BudgetQuantity::FluxBetween] = 0;
    // The root zone is layers 1 and 2, or every layer when roots reach it.
    if (n < 3 || p.options.RootsInEveryLayer())
        block[BudgetQuantity::NetRzDrain] = block[BudgetQuantity::Drainage];
    // The totals build on each other: transpiration enters plant ET, which enters total ET, which
    // enters the balance, so the order matters.
    block[BudgetQuantity::Transpiration] =
        block[BudgetQuantity::RootUptake1] + block[BudgetQuantity::RootUptake2];
    block[BudgetQuantity::EtPlant] =
        block[BudgetQuantity::InterceptEt] + block[BudgetQuantity::Transpiration];
    block[BudgetQuantity::TotalEt] = block[BudgetQuantity::EtPlant] + block[BudgetQuantity::SoilEvap];
    block[BudgetQuantity::Outflow] = block[BudgetQuantity::Runoff] + block[BudgetQuantity::Drainage];
    // What the flows leave unexplained, ideally 0. With 10 cm of rain, 6 cm of ET, 3 cm of
    // outflow, soil water up by 0.8 cm and the canopy store up by 0.2 cm, it is 10 - 6 - 3 - 0.8 -
    // 0.2 = 0.
    block[BudgetQuantity::Balance] = block[BudgetQuantity::Precipitation] - block[BudgetQuantity::TotalEt] -
                                     block[BudgetQuantity::Outflow] -
                                     (block[BudgetQuantity::SoilStorage] - block.soilStart) -
                                     (block[BudgetQuantity::IntercepStore] - block.canopyStart);
}

// Reports the first violation found: finiteness, then the layers from the top down, then the
// canopy. Finiteness must come first, since every comparison with NaN is false and a NaN would
// pass the range tests. water needs an entry for each layer.
std::optional<EngineFailure> CheckDayState(const DayRecord& day, std::span<const Layer> layers,
                                           std::span<const double> water, double canopy)
{
    // Built only for a failure: every day passes through here.
    const auto where = [&] {
        return "day record " + std::to_string(day.record) + " (day of year " + std::to_string(day.dayOfYear) +
               "): ";
    };
    bool finite = std::isfinite(canopy) && std::isfinite(day.infiltration) && std::isfinite(day.runoff) &&
                  std::isfinite(day.interceptET) && std::isfinite(day.soilEvap) &&
                  std::isfinite(day.drainage);
    for (double u : day.uptake)
        finite = finite && std::isfinite(u);
    for (double f : day.interfaceFlux)
        finite = finite && std::isfinite(f);
    for (double w : water)
        finite = finite && std::isfinite(w);
    if (!finite)
        return EngineFailure{501, where() + "a water amount is not a finite number"};
    for (std::size_t k = 0; k < layers.size(); ++k) {
        // With a full layer of 12 cm, 12.0000000005 still passes and 12.00000001 fails.
        if (water[k] < -kInvariantTolerance || water[k] > layers[k].fullWater + kInvariantTolerance) {
            char text[160];
            std::snprintf(text, sizeof text, "layer %zu holds %.12g cm, outside [0, %.12g]", k + 1, water[k],
                          layers[k].fullWater);
            return EngineFailure{501, where() + text};
        }
    }
    // Only the lower bound is tested; the canopy store has no upper limit here.
    if (canopy < -kInvariantTolerance) {
        char text[96];
        std::snprintf(text, sizeof text, "the canopy holds %.12g cm", canopy);
        return EngineFailure{501, where() + text};
    }
    return std::nullopt;
}

ModelState ModelState::Initial(const ModelParameters& p)
{
    ModelState state;
    for (const SoilLayer& soil : p.layers)
        state.water.push_back(soil.initialWater);
    return state;
}

// Runs a year on the caller's state, which is left untouched when the input is refused. Without
// beamRatios the thread's table for this site is used; with it the caller owns the table and can
// reuse it from run to run.
std::expected<WaterBudget, EngineFailure> RunWaterBalance(const ModelInput& input, ModelState& state,
                                                          std::vector<DayRecord>* days,
                                                          std::optional<BeamRatioTable>* beamRatios)
{
    // These sizes are what the run relies on unchecked: the first layer is always read, layers and
    // water share one index, and the days must fill the whole year.
    if (input.parameters.layers.empty() || input.parameters.subSteps < 1 ||
        state.water.size() != input.parameters.layers.size() ||
        input.climate.days.size() != static_cast<std::size_t>(input.climate.YearLength()))
        return std::unexpected(EngineFailure{503, "the model input is incomplete"});
    const ModelParameters& p = input.parameters;
    if (!beamRatios) {
        WaterBalanceRun run(input, state, ThreadBeamRatios(p.latitude, p.slope, p.aspect));
        return run.Run(days);
    }
    std::optional<BeamRatioTable>& table = *beamRatios;
    // The table is tied to latitude, slope and aspect, so an empty one or one for another site is
    // rebuilt and a matching one is kept with its contents.
    if (!table || !table->IsFor(p.latitude, p.slope, p.aspect))
        table.emplace(p.latitude, p.slope, p.aspect);
    WaterBalanceRun run(input, state, *table);
    return run.Run(days);
}

// Starts from the initial water and a dry canopy; the state at the end of the year is dropped.
std::expected<WaterBudget, EngineFailure> RunWaterBalance(const ModelInput& input,
                                                          std::vector<DayRecord>* days)
{
    ModelState state = ModelState::Initial(input.parameters);
    return RunWaterBalance(input, state, days);
}

} // namespace quilvan
