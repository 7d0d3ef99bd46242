/*
 * Runs a daily water balance for a canopy over a layered soil through one year and sums it into
 * monthly and annual budgets. RunWaterBalance checks the input and hands it to WaterBalanceRun,
 * whose canopy store and layer water carry over from day to day. SimulateDay first derives the
 * day's demands from weather, season and the water at hand, then moves soil water in sub-steps
 * through InterfaceTransfer and FreeDrainage. CheckDay tests the result before Accumulate adds it
 * to the month and the year. Blocks are opened before their first day, and closed before Derive
 * computes totals and the balance.
 */
#include "water_budget.h"

#include "air_properties.h"
#include "solar_day.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace quilvan {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kExtinction = 0.5; // k of Beer's law for the canopy
constexpr int kBisectionSteps = 60;
constexpr double kInvariantTolerance = 1e-9; // cm
constexpr double kNoLeaves = 1e-6;

// The % operator keeps the sign of the dividend, so the second step is needed: CMod(-5, 365) is
// 360. This lets seasons run across the turn of the year.
int CMod(int a, int n)
{
    return ((a % n) + n) % n;
}

// One layer's constants, with the retention curve it owns in the input.
struct Layer {
    double thickness;
    double porosity;
    double residual; // theta_r
    double satConductivity;
    double exponent;      // eta
    double poreSpan;      // phi - theta_r
    double fullWater;     // phi d
    double residualWater; // theta_r d
    const RetentionCurve* retention;
    double fieldCapacity;
    double fieldCapacitySuction;      // s_fc
    std::array<double, 2> limitWater; // theta_lim d in summer and in winter

    // The soil loop asks for the suction of a layer at the water it was just
    // left with more often than at any other; the last answer is kept. The
    // curve is a pure function, so this changes no result.
    mutable double cachedWater = std::numeric_limits<double>::quiet_NaN();
    mutable double cachedSuction = 0;

    double Suction(double water) const
    {
        if (water != cachedWater) {
            cachedWater = water;
            cachedSuction = retention->Suction(water / thickness);
        }
        return cachedSuction;
    }
    double Conductivity(double water) const
    {
        // The clamp keeps pow from receiving a negative base when water is below residual. Water
        // 2.5 in thickness 10, with residual 0.05 and span 0.4, gives 0.5.
        const double se = std::clamp((water / thickness - residual) / poreSpan, 0.0, 1.0);
        return satConductivity * std::pow(se, exponent);
    }
};

// The largest transfer in [0, m] that does not carry the pair past
// hydrostatic equilibrium: g is the driving head, decreasing in the
// transfer, negative at m. Keeping the low end means the result never
// overshoots.
template <class Drive> double EquilibriumTransfer(double m, const Drive& g)
{
    // Sixty halvings narrow the interval to m / 2^60, far finer than a double resolves relative to
    // m. The caller must make sure that g is not negative at 0 and is negative at m.
    double low = 0;
    double high = m;
    for (int step = 0; step < kBisectionSteps; ++step) {
        const double middle = 0.5 * (low + high);
        if (g(middle) >= 0)
            low = middle;
        else
            high = middle;
    }
    return low;
}

// Darcy-Buckingham flow from layer a down into layer b over dt (days),
// limited by the water available, the room below and equilibrium; negative
// when the water rises.
double InterfaceTransfer(const Layer& a, const Layer& b, double wa, double wb, double dt)
{
    const double meanConductivity = 0.5 * (a.Conductivity(wa) + b.Conductivity(wb));
    if (meanConductivity == 0)
        return 0;
    const double dz = 0.5 * (a.thickness + b.thickness);
    // The 1 is gravity and the rest is the suction gradient between layer middles. With dz 20,
    // suction 10 above and 50 below, the factor is 3 and water sinks; with the suctions swapped it
    // is -1 and water rises.
    const double q = meanConductivity * (1.0 + (b.Suction(wb) - a.Suction(wa)) / dz);
    if (q > 0) {
        // The upper layer gives no more than it holds above residual and the lower takes no more
        // than its free pore space. The outer max covers a layer already slightly past either
        // bound.
        const double limit = std::max(0.0, std::min(wa - a.residualWater, b.fullWater - wb));
        const double m = std::min(q * dt, limit);
        const auto g = [&](double x) { return 1.0 + (b.Suction(wb + x) - a.Suction(wa - x)) / dz; };
        // Bisection is needed only if moving all of m would reverse the gradient; otherwise m
        // itself stands.
        return m > 0 && g(m) < 0 ? EquilibriumTransfer(m, g) : m;
    }
    if (q < 0) {
        const double limit = std::max(0.0, std::min(wb - b.residualWater, a.fullWater - wa));
        const double m = std::min(-q * dt, limit);
        // The mirror of the downward case: this head is positive while water still rises, and the
        // transfer is negated on return to keep downward flow positive.
        const auto g = [&](double x) { return -1.0 + (a.Suction(wa + x) - b.Suction(wb - x)) / dz; };
        return -(m > 0 && g(m) < 0 ? EquilibriumTransfer(m, g) : m);
    }
    return 0;
}

// The constants of the exact free drainage of a layer over one sub-step:
// the same expressions the drainage evaluated every sub-step, taken once a
// day instead.
struct DrainageConstants {
    double rate = 0;     // a = Ks dt / ((phi - theta_r) d)
    double power = 0;    // 1 - eta
    double increase = 0; // (eta - 1) a
    double decrease = 0; // (1 - eta) a
    double inverse = 0;  // 1 / (1 - eta)
};

// These constants hold only for this layer and this dt. With eta 1 the inverse divides by zero,
// but FreeDrainage then takes its exponential branch, which reads only the rate.
DrainageConstants MakeDrainageConstants(const Layer& layer, double dt)
{
    DrainageConstants c;
    const double eta = layer.exponent;
    c.rate = layer.satConductivity * dt / (layer.poreSpan * layer.thickness);
    c.power = 1.0 - eta;
    c.increase = (eta - 1.0) * c.rate;
    c.decrease = (1.0 - eta) * c.rate;
    c.inverse = 1.0 / (1.0 - eta);
    return c;
}

// Free drainage from the bottom layer: the exact solution of dW/dt = -K(W)
// over dt, so it can never take more than the layer holds.
double FreeDrainage(const Layer& layer, const DrainageConstants& c, double water)
{
    const double se0 = std::clamp((water / layer.thickness - layer.residual) / layer.poreSpan, 0.0, 1.0);
    // The negated test also returns 0 for NaN. The NaN remains in the layer's water, where
    // CheckDay reports it.
    if (!(se0 > 1e-12))
        return 0;
    const double eta = layer.exponent;
    double se1;
    if (eta == 1)
        se1 = se0 * std::exp(-c.rate);
    else if (eta > 1)
        se1 = std::pow(std::pow(se0, c.power) + c.increase, c.inverse);
    else
        se1 = std::pow(std::max(0.0, std::pow(se0, c.power) - c.decrease), c.inverse);
    const double drained = (se0 - se1) * layer.poreSpan * layer.thickness;
    return std::min(std::max(drained, 0.0), std::max(0.0, water - layer.residualWater));
}

// The fluxes of one day, cm.
struct DayFluxes {
    double rain = 0;
    double infiltration = 0;
    double interceptET = 0;
    double runoff = 0;
    double soilEvap = 0;
    std::array<double, 2> uptake{};
    // Entry k is the flow from layer k to layer k + 1, positive downward and negative when water
    // rises.
    std::array<double, 4> interfaceFlux{};
    double drainage = 0;
};

// Holds references to the input and pointers to its retention curves, so the input must outlive
// the object. Run advances m_water and m_canopy in place; a second Run would continue from the
// final state rather than from the initial water.
class WaterBalanceRun {
public:
    explicit WaterBalanceRun(const ModelInput& input) : m_input(input), m_p(input.parameters)
    {
        for (const SoilLayer& soil : m_p.layers) {
            Layer layer{};
            layer.thickness = soil.thickness;
            layer.porosity = soil.porosity;
            layer.residual = m_p.residualWater;
            layer.satConductivity = soil.satConductivity;
            layer.exponent = m_p.conductivityExponent;
            layer.poreSpan = soil.porosity - m_p.residualWater;
            layer.fullWater = soil.porosity * soil.thickness;
            layer.residualWater = m_p.residualWater * soil.thickness;
            layer.retention = &soil.retention;
            layer.fieldCapacity = soil.fieldCapacity;
            layer.fieldCapacitySuction = soil.retention.Suction(soil.fieldCapacity);
            // Index 0 is summer and 1 is winter, the same order SimulateDay uses for its season
            // index.
            const std::array<double, 2> suction{m_p.summer.suctionAtMaxRes, m_p.winter.suctionAtMaxRes};
            for (std::size_t s = 0; s < 2; ++s)
                layer.limitWater[s] =
                    std::max(m_p.residualWater, soil.retention.WaterContentAt(suction[s])) * soil.thickness;
            m_layers.push_back(layer);
            m_water.push_back(soil.initialWater);
        }
    }

    std::expected<WaterBudget, EngineFailure> Run(std::vector<DayRecord>* days);

private:
    double SoilStorage() const
    {
        double sum = 0;
        for (double w : m_water)
            sum += w;
        return sum;
    }
    double RootZoneWater() const
    {
        double sum = 0;
        for (int i = 0; i < m_p.RootLayerCount(); ++i)
            sum += m_water[static_cast<std::size_t>(i)];
        return sum;
    }
    void OpenBlock(BudgetBlock& block) const
    {
        // Must run before the block's first day is simulated, because Balance later measures
        // storage change from these values.
        block.soilStart = SoilStorage();
        block.canopyStart = m_canopy;
        block.layer1Start = m_water[0];
        block.rootZoneStart = RootZoneWater();
    }
    void CloseBlock(BudgetBlock& block) const
    {
        // Must run before Derive, which reads both closing stores for the balance.
        block[BudgetQuantity::IntercepStore] = m_canopy;
        block[BudgetQuantity::SoilStorage] = SoilStorage();
        block.layer1End = m_water[0];
        block.rootZoneEnd = RootZoneWater();
    }
    static void Accumulate(BudgetBlock& block, const DayFluxes& day);
    void Derive(BudgetBlock& block) const;

    // One day; returns the fluxes and fills the record's diagnostics.
    DayFluxes SimulateDay(int dayOfYear, const DayWeather& weather, DayRecord& record, bool& vapourCapped);
    std::optional<EngineFailure> CheckDay(const DayRecord& record, const DayFluxes& day) const;

    const ModelInput& m_input;
    const ModelParameters& m_p;
    std::vector<Layer> m_layers;
    std::vector<double> m_water; // W_i, cm
    double m_canopy = 0;         // C, cm
};

void WaterBalanceRun::Accumulate(BudgetBlock& block, const DayFluxes& day)
{
    block[BudgetQuantity::Precipitation] += day.rain;
    block[BudgetQuantity::Infiltration] += day.infiltration;
    block[BudgetQuantity::InterceptEt] += day.interceptET;
    block[BudgetQuantity::RootUptake1] += day.uptake[0];
    block[BudgetQuantity::RootUptake2] += day.uptake[1];
    block[BudgetQuantity::FluxBetween] += day.interfaceFlux[0];
    // Held here until Derive decides what crosses the root zone's bottom.
    block[BudgetQuantity::NetRzDrain] += day.interfaceFlux[1];
    block[BudgetQuantity::SoilEvap] += day.soilEvap;
    block[BudgetQuantity::Runoff] += day.runoff;
    block[BudgetQuantity::Drainage] += day.drainage;
}

void WaterBalanceRun::Derive(BudgetBlock& block) const
{
    const std::size_t n = m_layers.size();
    if (n < 2)
        block[BudgetQuantity::FluxBetween] = 0;
    // With fewer than three layers there is no second interface, so the drainage out of the
    // profile replaces the flow held here.
    if (n < 3)
        block[BudgetQuantity::NetRzDrain] = block[BudgetQuantity::Drainage];
    block[BudgetQuantity::Transpiration] =
        block[BudgetQuantity::RootUptake1] + block[BudgetQuantity::RootUptake2];
    block[BudgetQuantity::EtPlant] =
        block[BudgetQuantity::InterceptEt] + block[BudgetQuantity::Transpiration];
    block[BudgetQuantity::TotalEt] = block[BudgetQuantity::EtPlant] + block[BudgetQuantity::SoilEvap];
    block[BudgetQuantity::Outflow] = block[BudgetQuantity::Runoff] + block[BudgetQuantity::Drainage];
    // What remains after outputs and storage changes is the closure error, ideally 0.
    // Precipitation 10, evapotranspiration 6, outflow 3, soil gain 0.8 and canopy gain 0.2 leave
    // nothing.
    block[BudgetQuantity::Balance] = block[BudgetQuantity::Precipitation] - block[BudgetQuantity::TotalEt] -
                                     block[BudgetQuantity::Outflow] -
                                     (block[BudgetQuantity::SoilStorage] - block.soilStart) -
                                     (block[BudgetQuantity::IntercepStore] - block.canopyStart);
}

// Demands are fixed once from the soil water at the start of the day; soil water changes only in
// the sub-step loop, while the canopy store is updated before it. The record's number and month
// must already be set by the caller.
DayFluxes WaterBalanceRun::SimulateDay(int dayOfYear, const DayWeather& weather, DayRecord& record,
                                       bool& vapourCapped)
{
    const int yearLength = m_input.climate.YearLength();
    const int n = static_cast<int>(m_layers.size());
    const int rootLayers = m_p.RootLayerCount();
    DayFluxes day;
    day.rain = weather.rain;

    // Season and leaf area.
    const bool summer =
        CMod(dayOfYear - m_p.summerStart, yearLength) <= CMod(m_p.summerEnd - m_p.summerStart, yearLength);
    const SeasonParameters& set = summer ? m_p.summer : m_p.winter;
    // Lengths of leaf-out, full leaf and leaf fall, with t counted from the start of leaf-out.
    // With dates 100, 130, 270 and 310 and leaf area from 1 to 5, day 115 gives 3, and so does day
    // 290. A phase of length 0 is skipped by its comparison, so nothing divides by it.
    const int l1 = CMod(m_p.leafOutEnd - m_p.leafOutStart, yearLength);
    const int l2 = CMod(m_p.leafFallStart - m_p.leafOutEnd, yearLength);
    const int l3 = CMod(m_p.leafFallEnd - m_p.leafFallStart, yearLength);
    const int t = CMod(dayOfYear - m_p.leafOutStart, yearLength);
    const double leafRange = m_p.leafAreaMax - m_p.leafAreaMin;
    double lai;
    if (t < l1)
        lai = m_p.leafAreaMin + leafRange * t / l1;
    else if (t < l1 + l2)
        lai = m_p.leafAreaMax;
    else if (t < l1 + l2 + l3)
        lai = m_p.leafAreaMax - leafRange * (t - l1 - l2) / l3;
    else
        lai = m_p.leafAreaMin;
    // The position between least and greatest leaf area, 0 to 1. A constant leaf area counts as
    // fully developed, which avoids 0/0.
    const double phenology = leafRange == 0 ? 1.0 : (lai - m_p.leafAreaMin) / leafRange;
    const double cover = m_p.canopyCover;
    // Zeroing the leaf area also sends all net radiation to the soil and skips transpiration. It
    // guarantees that the later division by cover happens only for a cover of at least 0.01.
    const bool canopyAbsent = cover < 0.01;
    if (canopyAbsent)
        lai = 0;

    // Air.
    const AirProperties air =
        ComputeAirProperties(weather.temperature, weather.vapour * 0.1, m_p.airPressure, m_p.specificHeat);
    vapourCapped = air.vapourCapped;

    // Radiation.
    const SolarDay sun = ComputeSolarDay(dayOfYear, yearLength, m_p.latitude);
    const double clearSky = ClearSkyRadiation(sun.extraterrestrial, m_p.airPressure);
    const double global = m_input.climate.radiationFromExtraterrestrial ? 0.5 * sun.extraterrestrial
                                                                        : weather.radiation * kLangley;
    const double tilt = TiltFactor(sun, m_p.slope, m_p.aspect, set.albedo, global);
    // When the clear-sky value is too small to divide by, a middling 0.5 is assumed. The floor of
    // 0.3 keeps the cloud factor below at 0.055 or more, so it stays positive.
    const double relative = clearSky < 0.5 ? 0.5 : std::clamp(global / clearSky, 0.3, 1.0);
    const double kelvin = weather.temperature + 273.16;
    // Vapour pressure above about 5.9 would turn the square-root term negative and make the loss a
    // gain, hence the max.
    const double longwave = kStefanBoltzmann * kelvin * kelvin * kelvin * kelvin *
                            std::max(0.0, 0.34 - 0.14 * std::sqrt(air.vapourPressure)) *
                            (1.35 * relative - 0.35);
    // The tilt scales only the shortwave part. The result may be negative when longwave loss
    // prevails.
    const double netRadiation = (1.0 - set.albedo) * global * tilt - longwave;

    // Resistances and the energy reaching canopy and soil.
    const double wind = std::max(weather.wind, kMinWindSpeed);
    const double aerodynamic = 100.0 * set.rxu / wind;
    const double boundary = 100.0 * std::sqrt(m_p.leafLength / wind);
    const double canopyAerodynamic = aerodynamic + boundary / (2.0 * std::max(lai, 0.1));
    // Open ground passes everything; under the canopy the leaf area is concentrated as lai /
    // cover. Cover 0.5 and leaf area 2 give 0.5 + 0.5 exp(-2), about 0.57 to the soil and 0.43 to
    // the canopy.
    const double toSoil = lai > 0 ? (1.0 - cover) + cover * std::exp(-kExtinction * lai / cover) : 1.0;
    // The soil heat cosine is centred on mid-July in the northern hemisphere and on mid-January in
    // the southern.
    const int heatPeak = m_p.latitude >= 0 ? 196 : 15;
    const double soilHeat =
        kLangley * (m_p.soilHeatMean +
                    m_p.soilHeatAmplitude * std::cos(2.0 * kPi * (dayOfYear - heatPeak) / yearLength));
    const double canopyEnergy = (1.0 - toSoil) * netRadiation;
    const double soilEnergy = toSoil * netRadiation - soilHeat;

    // Interception.
    const double capacity =
        canopyAbsent ? 0.0
                     : lai * (m_p.interceptionMin + (m_p.interceptionMax - m_p.interceptionMin) * phenology) +
                           m_p.barkStorage * m_p.interceptionMax * m_p.leafAreaMax;
    // Capacity shrinks as leaves fall, so the surplus must drip before new rain is caught;
    // otherwise the room left would be negative. A store of 0.12 against a capacity of 0.10 drips
    // 0.02, which joins the throughfall.
    const double drip = std::max(0.0, m_canopy - capacity);
    m_canopy -= drip;
    const double intercepted = std::min(cover * weather.rain, capacity - m_canopy);
    m_canopy += intercepted;
    const double throughfall = weather.rain - intercepted + drip;
    // A wet canopy evaporates without stomatal resistance, hence the 0.0.
    const double wetDemand = PenmanMonteith(air, canopyEnergy, canopyAerodynamic, 0.0, set.convLatentRatio);
    day.interceptET = std::min(m_canopy, wetDemand);
    m_canopy -= day.interceptET;
    // The share of the wet demand already met by intercepted water; it reduces transpiration
    // below. A demand of 0.4 with 0.1 in store gives 0.25, leaving 0.75 of the potential.
    const double wetFraction = wetDemand > 0 ? day.interceptET / wetDemand : 0.0;

    // Soil evaporation demand, from the water content at the start of the day.
    const Layer& top = m_layers[0];
    const double evapDemand =
        std::max(0.0, air.slope / (air.slope + air.psychrometric) * soilEnergy) / air.latentHeat / 10.0;
    const double theta1 = m_water[0] / top.thickness;
    const double moistureSpan = top.fieldCapacity - top.residual;
    // Rises from 0 at residual to 1 at field capacity. Without a positive span it becomes a switch
    // at the residual content.
    const double moisture = moistureSpan > 0 ? std::clamp((theta1 - top.residual) / moistureSpan, 0.0, 1.0)
                                             : (theta1 > top.residual ? 1.0 : 0.0);
    const double available1 = std::max(0.0, m_water[0] - top.residualWater);
    const double atmospheric = evapDemand * moisture;
    double soilEvap;
    if (m_p.litterResistance == 0) {
        soilEvap = std::min(atmospheric, available1);
    } else {
        const double litter = available1 / m_p.litterResistance;
        // The two limits act in series: 0.3 and 0.6 give 0.2, less than either. The zero test
        // avoids 0/0 when neither allows evaporation.
        soilEvap = atmospheric + litter == 0
                       ? 0.0
                       : std::min(available1, atmospheric * litter / (atmospheric + litter));
    }

    // Transpiration demand and its split between the root layers.
    std::array<double, 2> uptakeRate{0, 0};
    // Canopy resistance divides by leaf area, so a practically bare canopy must not enter.
    if (lai > kNoLeaves) {
        const std::size_t season = summer ? 0 : 1;
        std::array<double, 2> stress{0, 0};
        double weighted = 0;
        for (int i = 0; i < rootLayers; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const Layer& layer = m_layers[k];
            const double suction = layer.Suction(m_water[k]);
            const double sx = set.suctionAtMaxRes;
            const double sfc = layer.fieldCapacitySuction;
            // The linear ramp needs sx above sfc; otherwise stress is a switch at sx. With sfc 100
            // and sx 10000, a suction of 2575 gives 0.75.
            if (sx <= sfc)
                stress[k] = suction < sx ? 1.0 : 0.0;
            else if (suction <= sfc)
                stress[k] = 1.0;
            else if (suction >= sx)
                stress[k] = 0.0;
            else
                stress[k] = (sx - suction) / (sx - sfc);
            weighted += m_p.rootWeight[k] * stress[k];
        }
        // The weighted stress divides the demand below; 0 means that no rooted layer can supply
        // water, and uptake stays 0.
        if (weighted > 0) {
            const double leafRes =
                set.minStomatalRes + (set.maxStomatalRes - set.minStomatalRes) * (1.0 - weighted);
            const double canopyRes = 100.0 * leafRes / (0.5 * lai);
            const double potential =
                PenmanMonteith(air, canopyEnergy, canopyAerodynamic, canopyRes, set.convLatentRatio);
            const double demand = potential * (1.0 - wetFraction);
            std::array<double, 2> available{0, 0};
            for (int i = 0; i < rootLayers; ++i) {
                const auto k = static_cast<std::size_t>(i);
                // Wetter layers take over from drier ones: weights 0.7 and 0.3 with stress 1 and
                // 0.5 sum to 0.85, so the shares are about 0.82 and 0.18 of the demand.
                uptakeRate[k] = demand * m_p.rootWeight[k] * stress[k] / weighted;
                // Soil evaporation is set aside from the top layer because it is taken before
                // uptake in each sub-step.
                available[k] =
                    std::max(0.0, m_water[k] - m_layers[k].limitWater[season] - (k == 0 ? soilEvap : 0.0));
            }
            std::array<double, 2> excess{0, 0};
            for (std::size_t k = 0; k < 2; ++k) {
                excess[k] = std::max(0.0, uptakeRate[k] - available[k]);
                uptakeRate[k] = std::min(uptakeRate[k], available[k]);
            }
            // What one layer cannot give moves once to the other, where it has roots.
            if (rootLayers == 2) {
                // With rates 0.3 and 0.2 against 0.1 and 0.5 available, the first layer's excess
                // of 0.2 lifts the second to 0.4. Excesses were fixed beforehand, so moved demand
                // is not passed back.
                for (std::size_t k = 0; k < 2; ++k) {
                    const std::size_t other = 1 - k;
                    if (m_p.rootWeight[other] > 0)
                        uptakeRate[other] +=
                            std::min(excess[k], std::max(0.0, available[other] - uptakeRate[other]));
                }
            }
        }
    }

    // The soil water through the day in sub-steps.
    const int steps = m_p.subSteps;
    const double dt = 1.0 / steps;
    // Must use the bottom layer and the same dt as the loop, since FreeDrainage receives these
    // constants for exactly that step.
    const DrainageConstants drainage = MakeDrainageConstants(m_layers.back(), dt);
    std::array<double, 2> uptake{0, 0};
    std::array<double, 4> flux{0, 0, 0, 0};
    double infiltration = 0;
    double runoff = 0;
    double evaporated = 0;
    double drained = 0;
    for (int step = 0; step < steps; ++step) {
        const double arriving = throughfall * dt;
        // Intake is bounded by supply, saturated conductivity and free pore space; the rest runs
        // off at once and does not wait for the next sub-step. Amounts of 0.5, 0.3 and 0.2 let 0.2
        // in and send 0.3 to runoff.
        const double entering =
            std::min({arriving, top.satConductivity * dt, std::max(0.0, top.fullWater - m_water[0])});
        m_water[0] += entering;
        infiltration += entering;
        runoff += arriving - entering;

        // The daily rate came from the morning's water, so each sub-step checks again what the
        // layer still holds. Root uptake does the same against its seasonal limit.
        const double e = std::min(soilEvap * dt, std::max(0.0, m_water[0] - top.residualWater));
        m_water[0] -= e;
        evaporated += e;
        const std::size_t season = summer ? 0 : 1;
        for (int i = 0; i < rootLayers; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const double u =
                std::min(uptakeRate[k] * dt, std::max(0.0, m_water[k] - m_layers[k].limitWater[season]));
            m_water[k] -= u;
            uptake[k] += u;
        }

        // Interfaces are worked from the top down on updated amounts, so water can pass several
        // layers within one sub-step. Taking and adding the same m conserves the total.
        for (int i = 0; i + 1 < n; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const double m = InterfaceTransfer(m_layers[k], m_layers[k + 1], m_water[k], m_water[k + 1], dt);
            m_water[k] -= m;
            m_water[k + 1] += m;
            flux[k] += m;
        }

        // The bottom layer drains last, after it has received this sub-step's inflow.
        const auto last = static_cast<std::size_t>(n - 1);
        const double out = FreeDrainage(m_layers[last], drainage, m_water[last]);
        m_water[last] -= out;
        drained += out;
    }
    day.infiltration = infiltration;
    day.runoff = runoff;
    day.soilEvap = evaporated;
    day.uptake = uptake;
    day.interfaceFlux = flux;
    day.drainage = drained;

    record.dayOfYear = dayOfYear;
    record.summer = summer;
    record.leafArea = lai;
    record.tiltFactor = tilt;
    record.netRadiation = netRadiation;
    record.rain = weather.rain;
    record.throughfall = throughfall;
    record.interceptET = day.interceptET;
    record.canopyStore = m_canopy;
    record.infiltration = infiltration;
    record.runoff = runoff;
    record.soilEvap = evaporated;
    record.uptake = uptake;
    record.interfaceFlux = flux;
    record.drainage = drained;
    for (std::size_t k = 0; k < m_water.size(); ++k)
        record.water[k] = m_water[k];
    record.soilStorage = SoilStorage();
    return day;
}

std::optional<EngineFailure> WaterBalanceRun::CheckDay(const DayRecord& record, const DayFluxes& day) const
{
    // Built only for a failure: every day passes through here.
    const auto where = [&] {
        return "day record " + std::to_string(record.record) + " (day of year " +
               std::to_string(record.dayOfYear) + "): ";
    };
    // Finiteness is tested first because comparisons with NaN are false, and the range checks
    // below would let it pass.
    bool finite = std::isfinite(m_canopy) && std::isfinite(day.infiltration) && std::isfinite(day.runoff) &&
                  std::isfinite(day.interceptET) && std::isfinite(day.soilEvap) &&
                  std::isfinite(day.drainage) && std::isfinite(day.uptake[0]) && std::isfinite(day.uptake[1]);
    for (double f : day.interfaceFlux)
        finite = finite && std::isfinite(f);
    for (double w : m_water)
        finite = finite && std::isfinite(w);
    if (!finite)
        return EngineFailure{501, where() + "a water amount is not a finite number"};
    for (std::size_t k = 0; k < m_layers.size(); ++k) {
        // The tolerance admits rounding error only. The message numbers layers from 1.
        if (m_water[k] < -kInvariantTolerance || m_water[k] > m_layers[k].fullWater + kInvariantTolerance) {
            char text[160];
            std::snprintf(text, sizeof text, "layer %zu holds %.12g cm, outside [0, %.12g]", k + 1,
                          m_water[k], m_layers[k].fullWater);
            return EngineFailure{501, where() + text};
        }
    }
    if (m_canopy < -kInvariantTolerance) {
        char text[96];
        std::snprintf(text, sizeof text, "the canopy holds %.12g cm", m_canopy);
        return EngineFailure{501, where() + text};
    }
    return std::nullopt;
}

// Records are appended to days, which may be null. On failure those of earlier days remain there,
// while the budget is not returned.
std::expected<WaterBudget, EngineFailure> WaterBalanceRun::Run(std::vector<DayRecord>* days)
{
    const ClimateSeries& climate = m_input.climate;
    WaterBudget budget;
    BudgetBlock& annual = budget.blocks[kAnnualBlock];
    OpenBlock(annual);
    std::size_t record = 0;
    for (int m = 1; m <= 12; ++m) {
        // The series may begin in any calendar month, so the day of year is built from the
        // calendar. If month 1 is October in a common year, before is 273 and its first day is
        // 274, while record still starts at 0.
        const int calendar = climate.CalendarMonth(m);
        int before = 0;
        for (int c = 1; c < calendar; ++c)
            before += climate.monthLength[static_cast<std::size_t>(c - 1)];
        BudgetBlock& month = budget.blocks[static_cast<std::size_t>(m - 1)];
        OpenBlock(month);
        const int length = climate.monthLength[static_cast<std::size_t>(calendar - 1)];
        for (int d = 1; d <= length && record < climate.days.size(); ++d, ++record) {
            DayRecord info;
            // Set before SimulateDay and CheckDay, whose failure text quotes the number, counted
            // from 1.
            info.record = static_cast<int>(record) + 1;
            info.month = m;
            bool capped = false;
            const DayFluxes day = SimulateDay(before + d, climate.days[record], info, capped);
            budget.cappedVapourDays += capped ? 1 : 0;
            if (auto failure = CheckDay(info, day))
                return std::unexpected(*failure);
            Accumulate(month, day);
            Accumulate(annual, day);
            if (days)
                days->push_back(info);
        }
        CloseBlock(month);
        Derive(month);
    }
    CloseBlock(annual);
    Derive(annual);
    return budget;
}

} // namespace

std::expected<WaterBudget, EngineFailure> RunWaterBalance(const ModelInput& input,
                                                          std::vector<DayRecord>* days)
{
    // Later code relies on these checks: it reads the first and last layer unasked, divides the
    // day by subSteps and expects one weather entry for each day of the year.
    if (input.parameters.layers.empty() || input.parameters.subSteps < 1 ||
        input.climate.days.size() != static_cast<std::size_t>(input.climate.YearLength()))
        return std::unexpected(EngineFailure{503, "the model input is incomplete"});
    WaterBalanceRun run(input);
    return run.Run(days);
}

} // namespace quilvan
