// The batched day's processes, compiled once for each vector target and
// chosen as the program runs. Every formula is the scalar process's, term
// for term and in its order (processes/air_properties, net_radiation,
// energy_partition, interception, soil_evaporation, transpiration); what
// the weather alone decides is taken once, in scalar.

#undef HWY_TARGET_INCLUDE
// Highway's foreach_target.h includes the file named here again for each further target, so the
// path must stay that of this file, and what should exist once belongs under HWY_ONCE.
#define HWY_TARGET_INCLUDE "batched/day_batch.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "batched/day_batch.h"
#include "processes/air_properties.h"

#include <algorithm>
#include <cmath>

#include "batched/vector_ops-inl.h"

// Between this and HWY_AFTER_NAMESPACE the compiler may use the current target's instructions;
// functions with vector arguments must stay inside the pair.
HWY_BEFORE_NAMESPACE();
namespace quilvan::batched::HWY_NAMESPACE {

// The air of the day in every lane (ComputeAirProperties).
struct Air {
    V vapourPressure;
    // Not negative, since the vapour pressure is capped at saturation first.
    V deficit;
    V slope;
    V latentHeat;
    V specificHeat;
    V psychrometric;
    V density;
};

// PenmanMonteith, cm d-1.
HWY_INLINE V PenmanMonteithOf(const Air& air, V energy, V aerodynamic, V surface, V ratio)
{
    // A surface resistance of 0 and a ratio of 1 give the demand of a wet canopy.
    const V numerator = air.slope * energy + Splat(kSecondsPerDay) * air.density * air.specificHeat * ratio *
                                                 air.deficit / aerodynamic;
    const V denominator = air.slope + air.psychrometric * ratio * (aerodynamic + surface) / aerodynamic;
    // A negative result becomes 0. Dividing energy by latent heat gives mm, and the 10 turns that
    // into cm: 4.9 over 2.45 is 2 mm, or 0.2 cm.
    return StdMax(hn::Zero(D()), numerator / denominator) / air.latentHeat / Splat(10.0);
}

// The season's value of each lane.
HWY_INLINE V Seasonal(const std::array<Lanes, 2>& values, M winter)
{
    // Index 1 is winter, index 0 summer.
    return hn::IfThenElse(winter, Load(values[1]), Load(values[0]));
}

// Computes all lanes whatever the count; the caller reads only the running ones. Vectors cannot
// branch by lane, so both sides of each choice are computed and a select drops the unwanted one,
// including quotients with a zero divisor. The order matters: radiation feeds the energy split,
// that feeds interception and soil evaporation, and transpiration needs the results of both.
void Processes(ProcessBatch& b, int /*lanes*/)
{
    const D d;
    const V zero = hn::Zero(d);
    const V one = Splat(1.0);
    const M winter = hn::Gt(Load(b.winter), zero);

    // The air: what the weather alone decides once, the rest lane by lane;
    // with a temperature range, each lane's e_s and long-wave emission.
    const double temperature = b.temperature;
    const double shifted = temperature + 237.3;
    const double kelvin = temperature + 273.16;
    Air air;
    V emission; // the long-wave loss before the cloud factor
    // Without ranges all lanes share one saturation pressure, so scalar values are spread over the
    // lanes.
    if (!b.ranged) {
        const double saturation = b.saturationPressure;
        // With saturation at 2.0 and a given pressure of 2.3, this takes 2.0 and the deficit is 0.
        const double vapour = std::min(b.vapourPressure, saturation);
        air.vapourPressure = Splat(vapour);
        air.deficit = Splat(saturation - vapour);
        air.slope = Splat(4098.0 * saturation / (shifted * shifted));
        // The last factor is 0.20 at 1 kPa and would turn negative above about 5.9 kPa, hence the
        // floor.
        emission = Splat(kStefanBoltzmann * kelvin * kelvin * kelvin * kelvin *
                         std::max(0.0, 0.34 - 0.14 * std::sqrt(vapour)));
    } else {
        const V saturation = Load(b.saturation);
        air.vapourPressure = StdMin(Splat(b.vapourPressure), saturation);
        air.deficit = saturation - air.vapourPressure;
        // The slope has its own saturation pressure per lane, but the divisor still comes from the
        // day's one temperature.
        air.slope = Splat(4098.0) * Load(b.slopeSaturation) / Splat(shifted * shifted);
        emission = Load(b.emission) * StdMax(zero, Splat(0.34) - Splat(0.14) * hn::Sqrt(air.vapourPressure));
    }
    const double latentHeat = 2.501 - 0.002361 * temperature;
    air.latentHeat = Splat(latentHeat);
    air.specificHeat = Load(b.specificHeat);
    const V pressure = Load(b.airPressure);
    air.psychrometric = air.specificHeat * pressure / (Splat(kMolarMassRatio) * air.latentHeat);
    const V virtualTemperature =
        Splat(temperature + 273.15) / (one - Splat(0.378) * air.vapourPressure / pressure);
    air.density = Splat(1000.0) * pressure / (Splat(kDryAirGasConstant) * virtualTemperature);

    // Net radiation (NetRadiation).
    const V clearSky = Load(b.clearSkyFraction) * Load(b.extraterrestrial);
    const V global = Load(b.global);
    // Under a weak clear sky the quotient is unusable, possibly a division by zero, and 0.5 stands
    // in for it. Otherwise 12 of 20 gives 0.6 and a cloud factor of 1.35 * 0.6 - 0.35 = 0.46; the
    // lower bound of 0.3 keeps that factor positive, at 0.055.
    const V relative = hn::IfThenElse(hn::Lt(clearSky, Splat(0.5)), Splat(0.5),
                                      StdClamp(global / clearSky, Splat(0.3), Splat(1.0)));
    const V longwave = emission * (Splat(1.35) * relative - Splat(0.35));
    // The tilt scales the sunlight only, not the long-wave loss.
    const V netRadiation = (one - Seasonal(b.albedo, winter)) * global * Load(b.tilt) - longwave;
    hn::Store(netRadiation, d, b.netRadiation.data());

    // The canopy's resistance and the energy's split (PartitionEnergy).
    const double wind = std::max(b.wind, kMinWindSpeed);
    const V leafArea = Load(b.leafArea);
    const V aerodynamic = Splat(100.0) * Seasonal(b.rxu, winter) / Splat(wind);
    const V boundary = Splat(100.0) * hn::Sqrt(Load(b.leafLength) / Splat(wind));
    // The floor of 0.1 keeps a leafless canopy from dividing by zero.
    const V canopyAerodynamic = aerodynamic + boundary / (Splat(2.0) * StdMax(leafArea, Splat(0.1)));
    const V toSoil = Load(b.soilShare);
    const V canopyEnergy = (one - toSoil) * netRadiation;
    // Soil heat comes out of the soil's share alone.
    const V soilEnergy = toSoil * netRadiation - Load(b.soilHeat);

    // Interception (Intercept).
    const V interceptionMax = Load(b.interceptionMax);
    const V interceptionMin = Load(b.interceptionMin);
    const V capacity = hn::IfThenElse(
        hn::Gt(Load(b.canopyAbsent), zero), zero,
        leafArea * (interceptionMin + (interceptionMax - interceptionMin) * Load(b.phenology)) +
            Load(b.barkStorage) * interceptionMax * Load(b.leafAreaMax));
    V canopy = Load(b.canopy);
    // Water above today's capacity drips before rain is caught, so the room left is never
    // negative. With 0.3 stored, a capacity of 0.2 and rain of 1, the drip is 0.1, nothing is
    // caught and the throughfall is 1.1.
    const V drip = StdMax(zero, canopy - capacity);
    canopy = canopy - drip;
    const V rain = Splat(b.rain);
    const V intercepted = StdMin(Load(b.canopyCover) * rain, capacity - canopy);
    canopy = canopy + intercepted;
    hn::Store(rain - intercepted + drip, d, b.throughfall.data());
    const V wetDemand = PenmanMonteithOf(air, canopyEnergy, canopyAerodynamic, zero, one);
    const V interceptET = StdMin(canopy, wetDemand);
    canopy = canopy - interceptET;
    hn::Store(interceptET, d, b.interceptET.data());
    hn::Store(canopy, d, b.canopy.data());
    const M wet = hn::Gt(wetDemand, zero);
    // The share of the wet canopy's demand that intercepted water has met; transpiration is
    // reduced by it below.
    const V wetFraction = hn::IfThenElse(wet, interceptET / wetDemand, zero);

    // The soil evaporation demand (SoilEvaporationDemand).
    const V water0 = Load(b.water[0]);
    const V residual = Load(b.residual);
    const V evapDemand =
        StdMax(zero, air.slope / (air.slope + air.psychrometric) * soilEnergy) / air.latentHeat / Splat(10.0);
    const V theta1 = water0 / Load(b.topThickness);
    const V moistureSpan = Load(b.topFieldCapacity) - residual;
    // Rises from 0 at the residual content to 1 at field capacity: 0.175 between 0.05 and 0.30
    // gives 0.5. Without a positive span it becomes a step at the residual content.
    const V moisture =
        hn::IfThenElse(hn::Gt(moistureSpan, zero), StdClamp((theta1 - residual) / moistureSpan, zero, one),
                       hn::IfThenElse(hn::Gt(theta1, residual), one, zero));
    const V available1 = StdMax(zero, water0 - Load(b.topResidualWater));
    const V atmospheric = evapDemand * moisture;
    const V litterResistance = Load(b.litterResistance);
    const V litter = available1 / litterResistance;
    const V sum = atmospheric + litter;
    // The two limits act in series, so 0.2 and 0.2 give 0.1. A sum of zero is caught because 0 / 0
    // would be NaN.
    const V throughLitter =
        hn::IfThenElse(hn::Eq(sum, zero), zero, StdMin(available1, atmospheric * litter / sum));
    // Without litter resistance the quotient above divides by zero, and this select discards it.
    const V soilEvap =
        hn::IfThenElse(hn::Eq(litterResistance, zero), StdMin(atmospheric, available1), throughLitter);
    hn::Store(soilEvap, d, b.soilEvap.data());

    // Stomata that feel dry air (DryAirFactor), 1 where they do not.
    V dryAir = one;
    // The factor is one half where the deficit equals vpdHalf. Lanes without the option keep 1,
    // whatever their vpdHalf holds.
    if (b.anyDryAir)
        dryAir = hn::IfThenElse(hn::Gt(Load(b.dryAirOn), zero),
                                one / (one + StdMax(zero, air.deficit) / Load(b.vpdHalf)), one);
    // The scalar split takes over from these values, and uptake is not written on this path.
    if (b.everyLayer) {
        hn::Store(air.vapourPressure, d, b.vapour.data());
        hn::Store(air.deficit, d, b.deficit.data());
        hn::Store(air.slope, d, b.slope.data());
        hn::Store(air.psychrometric, d, b.psychrometric.data());
        hn::Store(air.density, d, b.density.data());
        b.latentHeat = latentHeat;
        hn::Store(canopyEnergy, d, b.canopyEnergy.data());
        hn::Store(canopyAerodynamic, d, b.canopyAerodynamic.data());
        hn::Store(wetFraction, d, b.wetFraction.data());
        hn::Store(dryAir, d, b.dryAir.data());
        return;
    }

    // Transpiration (TranspirationDemand).
    const V sx = Seasonal(b.suctionAtMaxRes, winter);
    std::array<V, 2> stress{zero, zero};
    V weighted = zero;
    for (std::size_t k = 0; k < static_cast<std::size_t>(b.rootLayers); ++k) {
        const V suction = Load(b.suction[k]);
        const V sfc = Load(b.fieldCapacitySuction[k]);
        // Falls from 1 at field capacity to 0 at sx: for 100 and 1100, a suction of 600 gives 0.5.
        // When the two are equal this divides by zero, and the step chosen for stress replaces it.
        const V between = (sx - suction) / (sx - sfc);
        const V graded =
            hn::IfThenElse(hn::Le(suction, sfc), one, hn::IfThenElse(hn::Ge(suction, sx), zero, between));
        stress[k] = hn::IfThenElse(hn::Le(sx, sfc), hn::IfThenElse(hn::Lt(suction, sx), one, zero), graded);
        weighted = weighted + Load(b.rootWeight[k]) * stress[k];
    }
    const V maxRes = Seasonal(b.maxStomatalRes, winter);
    const V minRes = Seasonal(b.minStomatalRes, winter);
    // Interpolates conductance, not resistance, from 1 / maxRes under full stress to 1 / minRes
    // with none.
    const V leafConductance = one / maxRes + (one / minRes - one / maxRes) * (weighted * dryAir);
    const V leafRes = one / leafConductance;
    const V canopyRes = Splat(100.0) * leafRes / (Splat(0.5) * leafArea);
    const V potential = PenmanMonteithOf(air, canopyEnergy, canopyAerodynamic, canopyRes,
                                         Seasonal(b.convLatentRatio, winter));
    const V demand = potential * (one - wetFraction);
    std::array<V, 2> rate{zero, zero};
    std::array<V, 2> available{zero, zero};
    for (std::size_t k = 0; k < static_cast<std::size_t>(b.rootLayers); ++k) {
        // The shares add up to the demand: weights 0.7 and 0.3 with stresses 1 and 0.5 weigh 0.85,
        // so the layers get about 82 and 18 percent.
        rate[k] = demand * Load(b.rootWeight[k]) * stress[k] / weighted;
        const V limit = hn::IfThenElse(winter, Load(b.limitWater[1][k]), Load(b.limitWater[0][k]));
        const V water = Load(b.water[k]);
        // Soil evaporation has first claim on the top layer's water.
        available[k] = StdMax(zero, water - limit - (k == 0 ? soilEvap : zero));
    }
    std::array<V, 2> excess;
    for (std::size_t k = 0; k < 2; ++k) {
        excess[k] = StdMax(zero, rate[k] - available[k]);
        rate[k] = StdMin(rate[k], available[k]);
    }
    // What one layer cannot give moves once to the other, where it has roots.
    if (b.rootLayers == 2) {
        // If the top layer lacks 0.05 and the other has 0.03 to spare, 0.03 moves and 0.02 stays
        // unmet. A layer with an excess is already at its limit and takes nothing, so the order of
        // the two passes does not matter.
        for (std::size_t k = 0; k < 2; ++k) {
            const std::size_t other = 1 - k;
            const V moved = rate[other] + StdMin(excess[k], StdMax(zero, available[other] - rate[other]));
            rate[other] = hn::IfThenElse(hn::Gt(Load(b.rootWeight[other]), zero), moved, rate[other]);
        }
    }
    // Also discards the infinities and NaN that a zero leaf area or zero weight made above; such
    // lanes store 0.
    const M transpires = hn::And(hn::Gt(leafArea, Splat(1e-6)), hn::Gt(weighted, zero));
    for (std::size_t k = 0; k < 2; ++k)
        hn::Store(hn::IfThenElse(transpires, rate[k], zero), d, b.uptake[k].data());
}

} // namespace quilvan::batched::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quilvan::batched {

// Builds the table of the compiled versions, from which the dispatch below picks one the processor
// supports.
HWY_EXPORT(Processes);

void DayProcesses(ProcessBatch& batch, int lanes)
{
    HWY_DYNAMIC_DISPATCH(Processes)(batch, lanes);
}

} // namespace quilvan::batched
#endif
