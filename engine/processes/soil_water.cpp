// Soil water: infiltration from a surface store that lasts the day, evaporation and root uptake,
// Darcy-Buckingham flow between layers and free drainage, in sub-steps of the day.
// Units: water in cm, fluxes in cm d-1, sub-steps in days.
// After Hillel (1998); the engine model's Step 9.

#include "processes/soil_water.h"

#include "processes/soil_carried_suction.h"
#include "processes/soil_drainage.h"
#include "processes/soil_interface_flow.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quilvan {

namespace {

// Se^eta of the layers: eta is the same for every layer of a site, so the
// day's loop is compiled for the whole exponents 11 (common in practice) and
// 10 (the default data set's), with the products written out, and once for
// any other (a whole one by squaring, both lanes at once).
template <int Eta> struct FixedPower {
    double operator()(double se) const { return FixedWholePower<Eta>(se); }
    Lanes OfBoth(Lanes se) const { return FixedWholePower<Eta>(se, Lanes{1, 1}); }
    double Below(double se) const { return FixedWholePower<Eta - 1>(se); } // se^(eta - 1)
};

struct AnyPower {
    int whole;
    double eta;
    double operator()(double se) const { return whole > 0 ? WholePower(se, whole) : std::pow(se, eta); }
    Lanes OfBoth(Lanes se) const
    {
        return whole > 0 ? WholePower(se, whole, Lanes{1, 1})
                         : Both(std::pow(Upper(se), eta), std::pow(Lower(se), eta));
    }
    double Below(double se) const { return WholePower(se, whole - 1); }
};

// The loop is compiled for each layer count, so that the layers' water and
// suctions stay in registers instead of being read back after every store.
template <int N, class Power>
[[gnu::always_inline]] inline void
SoilWaterSteps(const std::vector<Layer>& layerList, std::vector<double>& waterOfLayers,
               const SoilDemand& demand, std::size_t season, int rootLayers, int steps, DayRecord& day,
               const Power& power)
{
    // The layers are read at every transfer; the vector's start is not
    // fetched again each time.
    const Layer* const layers = layerList.data();
    const Layer& top = layers[0];
    const double dt = 1.0 / steps;
    const DrainageConstants drainage = MakeDrainageConstants(layers[N - 1], dt);
    std::array<double, N> water{};
    std::array<double, N> suction{};
    CarriedPieces pieces;
    std::array<double, 4> perDz{};
    std::array<PairConstants, 4> pairs; // the first N - 1 set below
    for (std::size_t k = 0; k < N; ++k) {
        water[k] = waterOfLayers[k];
        if constexpr (N > 1) {
            // The day's demands asked most layers' suctions at this water
            // already: the layer kept the answer.
            TakePiece(layers[k], pieces, k, water[k] * layers[k].perThickness);
            suction[k] = layers[k].Suction(water[k]);
        }
        if (k + 1 < N) {
            perDz[k] = 2.0 / (layers[k].thickness + layers[k + 1].thickness);
            pairs[k] = MakePairConstants(layers[k], layers[k + 1]);
        }
    }
    // Sums kept in pairs, so that the loop holds them in registers: the
    // water that entered and evaporated, and the roots' uptakes.
    Lanes surface{0, 0};
    Lanes uptake{0, 0};
    std::array<Lanes, 2> flux{}; // across interfaces 1 and 2, 3 and 4
    double drained = 0;
    double waiting = 0; // P_s: water on the surface, which lasts the day
    // What a sub-step may take, taken once: the same products every sub-step.
    const double arriving = demand.throughfall * dt;
    const double entry = top.satConductivity * dt;
    const double evaporation = demand.soilEvap * dt;
    const std::array<double, 2> uptakeRate{demand.uptake[0] * dt, demand.uptake[1] * dt};
    std::array<double, 2> limitWater{};
    for (std::size_t k = 0; k < 2 && k < N; ++k)
        limitWater[k] = layers[k].limitWater[season];
    const double fullWater = top.fullWater;
    const double residualWater = top.residualWater;
    KeptFactor sinkFactor;
    for (int step = 0; step < steps; ++step) {
        waiting += arriving;
        const double entering = std::min({waiting, entry, std::max(0.0, fullWater - water[0])});
        std::array<double, 2> before{};
        before[0] = water[0];
        water[0] += entering;
        waiting -= entering;

        const double e = std::min(evaporation, std::max(0.0, water[0] - residualWater));
        water[0] -= e;
        surface += Both(entering, e);
        std::array<double, 2> taken{0, 0};
        for (std::size_t k = 0; k < 2 && k < N; ++k) {
            if (static_cast<int>(k) >= rootLayers)
                break;
            if (k > 0)
                before[k] = water[k];
            const double u = std::min(uptakeRate[k], std::max(0.0, water[k] - limitWater[k]));
            water[k] -= u;
            taken[k] = u;
        }
        uptake += Both(taken[0], taken[1]);
        if constexpr (N > 1) {
            if (rootLayers > 1) {
                // Carried by the amounts the sinks took rather than by the
                // difference of the waters (which differs in the last bits
                // from one sub-step to the next), so that the factor repeats.
                const Lanes now = Both(water[0], water[1]);
                const Lanes carried =
                    CarryBothKept(top, layers[1], pairs[0], pieces, Both(suction[0], suction[1]), now,
                                  Both((entering - e) - taken[0], -taken[1]), sinkFactor);
                suction[0] = Upper(carried);
                suction[1] = Lower(carried);
            } else if (water[0] != before[0])
                suction[0] = CarrySuction(top, pieces, 0, suction[0], water[0], water[0] - before[0]);
        }

        std::array<double, 4> moved{};
#pragma GCC unroll 4
        for (std::size_t k = 0; k + 1 < N; ++k) {
            const Transfer t = InterfaceTransfer(layers[k], layers[k + 1], pairs[k], water[k], water[k + 1],
                                                 suction[k], suction[k + 1], pieces, k, perDz[k], dt, power);
            water[k] -= t.amount;
            water[k + 1] += t.amount;
            suction[k] = t.suctionA;
            suction[k + 1] = t.suctionB;
            moved[k] = t.amount;
        }
        if constexpr (N > 1)
            flux[0] += Both(moved[0], moved[1]);
        if constexpr (N > 3)
            flux[1] += Both(moved[2], moved[3]);

        const Layer& bottom = layers[N - 1];
        const double out = FreeDrainage(bottom, drainage, water[N - 1], power);
        if (out != 0) {
            water[N - 1] -= out;
            if constexpr (N > 1)
                suction[N - 1] = CarrySuction(bottom, pieces, N - 1, suction[N - 1], water[N - 1], -out);
        }
        drained += out;
    }
    for (std::size_t k = 0; k < N; ++k)
        waterOfLayers[k] = water[k];
    day.subSteps = steps;
    day.infiltration = Upper(surface);
    // What could not enter the soil during the whole day runs off that day.
    day.runoff = waiting;
    day.soilEvap = Lower(surface);
    day.uptake = {Upper(uptake), Lower(uptake)};
    day.interfaceFlux = {Upper(flux[0]), Lower(flux[0]), Upper(flux[1]), Lower(flux[1])};
    day.drainage = drained;
}

template <class Power>
[[gnu::always_inline]] inline void
SoilWaterStepsOfLayers(const std::vector<Layer>& layers, std::vector<double>& water, const SoilDemand& demand,
                       std::size_t season, int rootLayers, int steps, DayRecord& day, const Power& power)
{
    switch (layers.size()) {
    case 1:
        return SoilWaterSteps<1>(layers, water, demand, season, rootLayers, steps, day, power);
    case 2:
        return SoilWaterSteps<2>(layers, water, demand, season, rootLayers, steps, day, power);
    case 3:
        return SoilWaterSteps<3>(layers, water, demand, season, rootLayers, steps, day, power);
    case 4:
        return SoilWaterSteps<4>(layers, water, demand, season, rootLayers, steps, day, power);
    default:
        return SoilWaterSteps<5>(layers, water, demand, season, rootLayers, steps, day, power);
    }
}

// The loop is compiled twice: for any x86-64, and with AVX2, whose
// three-operand instructions spare a tenth of the loop's instructions (the
// register copies). Both make the same IEEE operations in the same order
// and neither fuses a multiply with an add (no FMA is enabled), so both give
// the same bits; the tests compare them.
template <class Power>
[[gnu::noinline]] void BaselineSteps(const std::vector<Layer>& layers, std::vector<double>& water,
                                     const SoilDemand& demand, std::size_t season, int rootLayers, int steps,
                                     DayRecord& day, const Power& power)
{
    SoilWaterStepsOfLayers(layers, water, demand, season, rootLayers, steps, day, power);
}

#ifdef __x86_64__
template <class Power>
[[gnu::noinline, gnu::target("avx2")]] void
Avx2Steps(const std::vector<Layer>& layers, std::vector<double>& water, const SoilDemand& demand,
          std::size_t season, int rootLayers, int steps, DayRecord& day, const Power& power)
{
    SoilWaterStepsOfLayers(layers, water, demand, season, rootLayers, steps, day, power);
}
#endif

template <class Power>
void Steps(bool baseline, const std::vector<Layer>& layers, std::vector<double>& water,
           const SoilDemand& demand, std::size_t season, int rootLayers, int steps, DayRecord& day,
           const Power& power)
{
#ifdef __x86_64__
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && !baseline)
        return Avx2Steps(layers, water, demand, season, rootLayers, steps, day, power);
#endif
    BaselineSteps(layers, water, demand, season, rootLayers, steps, day, power);
}

void Day(bool baseline, const std::vector<Layer>& layers, std::vector<double>& water,
         const SoilDemand& demand, std::size_t season, int rootLayers, int steps, DayRecord& day)
{
    const Layer& top = layers[0];
    if (top.wholeExponent == 11)
        Steps(baseline, layers, water, demand, season, rootLayers, steps, day, FixedPower<11>{});
    else if (top.wholeExponent == 10)
        Steps(baseline, layers, water, demand, season, rootLayers, steps, day, FixedPower<10>{});
    else
        Steps(baseline, layers, water, demand, season, rootLayers, steps, day,
              AnyPower{top.wholeExponent, top.exponent});
}

} // namespace

void SoilWaterDay(const std::vector<Layer>& layers, std::vector<double>& water, const SoilDemand& demand,
                  std::size_t season, int rootLayers, int steps, DayRecord& day)
{
    Day(false, layers, water, demand, season, rootLayers, steps, day);
}

void SoilWaterDayBaseline(const std::vector<Layer>& layers, std::vector<double>& water,
                          const SoilDemand& demand, std::size_t season, int rootLayers, int steps,
                          DayRecord& day)
{
    Day(true, layers, water, demand, season, rootLayers, steps, day);
}

} // namespace quilvan
