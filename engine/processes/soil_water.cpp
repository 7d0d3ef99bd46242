#include "processes/soil_water.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quilvan {

namespace {

constexpr int kBisectionSteps = 60;
constexpr int kFalsePositionSteps = 40;
constexpr double kBracketClosed = 1e-12;
// Sub-steps a day: Nsub doubled while one sub-step could move more than a
// fiftieth of a layer's pore span, six times at least and beyond that up to
// the cap of the day's sub-steps. Between two layers the
// flow is taken at the smaller of their conductivities (a wetting front
// entering a dry layer is held back by it, and the equilibrium limit
// settles it) and at a head gradient of at most 10 (so steep a pair settles
// within the sub-step). The README's engine section gives the measurements
// behind these numbers.
constexpr int kAlwaysDoublings = 6;
constexpr double kSubStepCriterion = 0.02;
constexpr double kGradientCap = 10.0;

// The largest transfer in [0, m] that does not carry the pair past
// hydrostatic equilibrium: g is the driving head, decreasing in the
// transfer, positive at 0 and negative at m. False position with the
// Illinois rule converges superlinearly where g is smooth; should it not
// have closed the bracket within a few dozen steps (a kink or a jump of the
// curve), bisection finishes. The end kept is the one where g is still
// positive, so the result never overshoots. The bracket is closed to 1e-12
// of m: closing it to the last bits of m took a third more evaluations on
// thin permeable layers and moves no result by more than that.
template <class Drive>
[[gnu::noinline]] double EquilibriumTransfer(double m, double gLow, double gHigh, const Drive& g)
{
    double low = 0;
    double high = m;
    const double tolerance = kBracketClosed * m;
    int side = 0; // which end moved last: +1 low, -1 high
    for (int step = 0; step < kFalsePositionSteps && high - low > tolerance; ++step) {
        double x = low + (high - low) * (gLow / (gLow - gHigh));
        if (!(x > low && x < high))
            x = 0.5 * (low + high);
        const double gx = g(x);
        if (gx >= 0) {
            low = x;
            gLow = gx;
            if (side == 1)
                gHigh *= 0.5;
            side = 1;
        } else {
            high = x;
            gHigh = gx;
            if (side == -1)
                gLow *= 0.5;
            side = -1;
        }
    }
    for (int step = 0; step < kBisectionSteps && high - low > tolerance; ++step) {
        const double middle = 0.5 * (low + high);
        if (g(middle) >= 0)
            low = middle;
        else
            high = middle;
    }
    return low;
}

// A layer's suction carried from one water amount to the next. Inside a
// piece of its curve where ln s is linear in the water, a change dW
// multiplies s by e^(rate dW): for |rate dW| up to 1/32 (nearly every step)
// seven terms of its series (within 3e-17), else the curve's exponential,
// without the curve's segment search either way. The curve itself is asked
// at each day's start and on leaving the piece, so the carried value stays
// within about 1e-13 of the curve's. Each layer's piece is held field by
// field, so that two neighbours load as a pair.
struct CarriedPieces {
    std::array<double, 5> low{1, 1, 1, 1, 1}; // as water contents: empty unless low < high
    std::array<double, 5> high{};
    std::array<double, 5> rate{}; // d(ln s)/dW, per cm of water
};

constexpr double kCarriedStep = 1.0 / 32;

// e^y - 1 by seven terms of its series, for |y| up to kCarriedStep (the
// remainder is below 3e-17 of the sum there); T is a double or a vector.
template <class T> T CarriedFactor(T y)
{
    const T y2 = y * y;
    return (y + y2 * (0.5 + y * (1.0 / 6))) +
           (y2 * y2) * ((1.0 / 24 + y * (1.0 / 120)) + y2 * (1.0 / 720 + y * (1.0 / 5040)));
}

void TakePiece(const Layer& layer, CarriedPieces& pieces, std::size_t k, double theta)
{
    const RetentionCurve::Piece piece = layer.PieceAt(theta);
    pieces.low[k] = piece.low;
    pieces.high[k] = piece.high;
    pieces.rate[k] = piece.slope * layer.perThickness;
}

[[gnu::noinline]] double FreshSuction(const Layer& layer, CarriedPieces& pieces, std::size_t k, double theta)
{
    TakePiece(layer, pieces, k, theta);
    return layer.retention->Suction(theta);
}

// The suction at water w, reached from the water w - dw whose suction is s.
[[gnu::always_inline]] inline double CarrySuction(const Layer& layer, CarriedPieces& pieces, std::size_t k,
                                                  double s, double w, double dw)
{
    const double theta = w * layer.perThickness;
    const double y = pieces.rate[k] * dw;
    if (theta >= pieces.low[k] && theta < pieces.high[k]) [[likely]] {
        if (std::fabs(y) <= kCarriedStep) [[likely]]
            return s + s * CarriedFactor(y);
        if (std::fabs(y) <= 700)
            return s * CurveExp(y);
    }
    return FreshSuction(layer, pieces, k, theta);
}

// The two layers of an interface side by side in the two lanes of a
// vector (an SSE2 register on any x86-64): their conductivities and carried
// suctions are taken together, by the same IEEE operations as one at a
// time, so every result is the same to the bit. Lane 0 holds the upper
// layer, lane 1 the lower.
using Lanes = double __attribute__((vector_size(16)));

inline Lanes Both(double upper, double lower)
{
    return Lanes{upper, lower};
}
inline double Upper(Lanes v)
{
    return v[0];
}
inline double Lower(Lanes v)
{
    return v[1];
}
inline Lanes PairAt(const std::array<double, 5>& values, std::size_t k)
{
    Lanes v;
    std::memcpy(&v, &values[k], sizeof v);
    return v;
}

// What the lanes read of an interface's two layers, set once a day.
struct PairConstants {
    Lanes perThickness;
    Lanes residual;
    Lanes perPoreSpan;
    Lanes satConductivity;
};

PairConstants MakePairConstants(const Layer& a, const Layer& b)
{
    return {Both(a.perThickness, b.perThickness), Both(a.residual, b.residual),
            Both(a.perPoreSpan, b.perPoreSpan), Both(a.satConductivity, b.satConductivity)};
}

// Se of both layers, clamped to [0, 1] exactly as std::clamp does
// (std::min(std::max(se, 0), 1), a NaN passing through).
[[gnu::always_inline]] inline Lanes SaturationLanes(const PairConstants& c, Lanes water)
{
    const Lanes zero{0, 0};
    const Lanes one{1, 1};
    const Lanes se = (water * c.perThickness - c.residual) * c.perPoreSpan;
#ifdef __SSE2__
    // maxpd and minpd give their second operand for a NaN, as the
    // comparisons below do, in one instruction each.
    return _mm_min_pd(one, _mm_max_pd(zero, se));
#else
    const Lanes positive = se < zero ? zero : se;
    return one < positive ? one : positive;
#endif
}

// |v| lane by lane: the sign bits cleared.
inline Lanes Magnitude(Lanes v)
{
    using Bits = std::int64_t __attribute__((vector_size(16)));
    constexpr std::int64_t kAllButSign = std::numeric_limits<std::int64_t>::max();
    return reinterpret_cast<Lanes>(reinterpret_cast<Bits>(v) & Bits{kAllButSign, kAllButSign});
}

// Whether a comparison held in both lanes.
template <class Mask> bool InBoth(Mask mask)
{
#ifdef __SSE2__
    return _mm_movemask_pd(reinterpret_cast<__m128d>(mask)) == 3;
#else
    return mask[0] && mask[1];
#endif
}

// The suctions of layers k and k + 1 carried to the water w that a change dw
// leaves (as CarrySuction, lane by lane).
[[gnu::always_inline]] inline Lanes CarryBoth(const Layer& a, const Layer& b, const PairConstants& c,
                                              CarriedPieces& pieces, std::size_t k, Lanes s, Lanes w,
                                              Lanes dw)
{
    const Lanes theta = w * c.perThickness;
    const Lanes y = PairAt(pieces.rate, k) * dw;
    const Lanes size = Magnitude(y);
    const auto fast =
        (theta >= PairAt(pieces.low, k)) & (theta < PairAt(pieces.high, k)) & (size <= kCarriedStep);
    if (InBoth(fast)) [[likely]]
        return s + s * CarriedFactor(y);
    return Both(CarrySuction(a, pieces, k, Upper(s), Upper(w), Upper(dw)),
                CarrySuction(b, pieces, k + 1, Lower(s), Lower(w), Lower(dw)));
}

// The factors of the last carry by the sinks, kept with their exponent: the
// sinks take the same amounts on most sub-steps of a day. Lane by lane the
// suction is s m + s f: m = 1 and f = e^y - 1 by the series (s + s f, as
// CarrySuction), or m = e^y by the curve's exponential and f = 0 (s e^y).
struct KeptFactor {
    Lanes y{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    Lanes multiplier{1, 1};
    Lanes factor{0, 0};
};

// As CarryBoth for the top two layers, the factors taken from `kept` when
// the exponents are the same (they are functions of the exponent alone).
[[gnu::always_inline]] inline Lanes CarryBothKept(const Layer& a, const Layer& b, const PairConstants& c,
                                                  CarriedPieces& pieces, Lanes s, Lanes w, Lanes dw,
                                                  KeptFactor& kept)
{
    const Lanes theta = w * c.perThickness;
    const Lanes y = PairAt(pieces.rate, 0) * dw;
    const auto inPiece = (theta >= PairAt(pieces.low, 0)) & (theta < PairAt(pieces.high, 0));
    if (InBoth(inPiece & (y == kept.y))) [[likely]]
        return s * kept.multiplier + s * kept.factor;
    const Lanes size = Magnitude(y);
    if (InBoth(inPiece & (size <= 700.0))) {
        kept.y = y;
        kept.factor = CarriedFactor(y);
        kept.multiplier = Lanes{1, 1};
        for (int lane = 0; lane < 2; ++lane)
            if (!(size[lane] <= kCarriedStep)) {
                kept.multiplier[lane] = CurveExp(y[lane]);
                kept.factor[lane] = 0;
            }
        return s * kept.multiplier + s * kept.factor;
    }
    return Both(CarrySuction(a, pieces, 0, Upper(s), Upper(w), Upper(dw)),
                CarrySuction(b, pieces, 1, Lower(s), Lower(w), Lower(dw)));
}

// A transfer between two layers and the suctions the layers are left with.
struct Transfer {
    double amount; // down from a into b; negative when the water rises
    double suctionA;
    double suctionB;
};

// Darcy-Buckingham flow from layer a down into layer b over dt (days),
// limited by the water available, the room below and equilibrium. sa and sb
// are the layers' suctions at wa and wb; the result carries them to the
// water the transfer leaves.
template <class Power>
[[gnu::always_inline]] inline Transfer
InterfaceTransfer(const Layer& a, const Layer& b, const PairConstants& c, double wa, double wb, double sa,
                  double sb, CarriedPieces& pieces, std::size_t k, double perDz, double dt,
                  const Power& power)
{
    const Lanes water = Both(wa, wb);
    const Lanes conductivity = c.satConductivity * power.OfBoth(SaturationLanes(c, water));
    const double meanConductivity = 0.5 * (Upper(conductivity) + Lower(conductivity));
    const double head = (sb - sa) * perDz;
    const double q = meanConductivity * (1.0 + head);
    double m; // the amount tried, before equilibrium
    if (q > 0) {
        const double limit = std::max(0.0, std::min(wa - a.residualWater, b.fullWater - wb));
        m = std::min(q * dt, limit);
        if (!(m > 0))
            return {m, sa, sb};
    } else if (q < 0) {
        const double limit = std::max(0.0, std::min(wb - b.residualWater, a.fullWater - wa));
        m = std::min(-q * dt, limit);
        if (!(m > 0))
            return {-m, sa, sb};
    } else
        return {0, sa, sb};
    const double t = q > 0 ? m : -m; // down positive
    const Lanes change = Both(-t, t);
    const Lanes carried = CarryBoth(a, b, c, pieces, k, Both(sa, sb), water + change, change);
    const double newA = Upper(carried);
    const double newB = Lower(carried);
    const RetentionCurve& curveA = *a.retention;
    const RetentionCurve& curveB = *b.retention;
    if (q > 0) {
        const double gm = 1.0 + (newB - newA) * perDz;
        if (!(gm < 0)) [[likely]]
            return {m, newA, newB};
        const auto g = [&](double x) {
            return 1.0 +
                   (curveB.Suction((wb + x) * b.perThickness) - curveA.Suction((wa - x) * a.perThickness)) *
                       perDz;
        };
        const double x = EquilibriumTransfer(m, 1.0 + head, gm, g);
        return {x, FreshSuction(a, pieces, k, (wa - x) * a.perThickness),
                FreshSuction(b, pieces, k + 1, (wb + x) * b.perThickness)};
    }
    const double gm = -1.0 + (newA - newB) * perDz;
    if (!(gm < 0)) [[likely]]
        return {-m, newA, newB};
    const auto g = [&](double x) {
        return -1.0 +
               (curveA.Suction((wa + x) * a.perThickness) - curveB.Suction((wb - x) * b.perThickness)) *
                   perDz;
    };
    const double x = EquilibriumTransfer(m, -1.0 - head, gm, g);
    return {-x, FreshSuction(a, pieces, k, (wa + x) * a.perThickness),
            FreshSuction(b, pieces, k + 1, (wb - x) * b.perThickness)};
}

// The constants of the exact free drainage of a layer over one sub-step,
// taken once a day.
struct DrainageConstants {
    double rate = 0;     // a = Ks dt / ((phi - theta_r) d)
    double power = 0;    // 1 - eta
    double increase = 0; // (eta - 1) a
    double decrease = 0; // (1 - eta) a
    double inverse = 0;  // 1 / (1 - eta)
    double decay = 0;    // e^-a, the factor for eta = 1
    // (1 + z)^(1/(1-eta)) - 1 = z (b1 + z (b2 + ...)), the binomial series:
    // for z below kSeriesReach its remainder is below 1e-16 of the sum.
    std::array<double, 10> binomial{};
};

constexpr double kSeriesReach = 0.02;

DrainageConstants MakeDrainageConstants(const Layer& layer, double dt)
{
    DrainageConstants c;
    const double eta = layer.exponent;
    c.rate = layer.satConductivity * dt / (layer.poreSpan * layer.thickness);
    c.power = 1.0 - eta;
    c.increase = (eta - 1.0) * c.rate;
    c.decrease = (1.0 - eta) * c.rate;
    c.inverse = 1.0 / (1.0 - eta);
    c.decay = std::exp(-c.rate);
    double b = 1;
    for (std::size_t k = 0; k < c.binomial.size(); ++k) {
        b *= (c.inverse - static_cast<double>(k)) / static_cast<double>(k + 1);
        c.binomial[k] = b;
    }
    return c;
}

// Free drainage from the bottom layer: the exact solution of dW/dt = -K(W)
// over dt, so it can never take more than the layer holds.
template <class Power>
[[gnu::always_inline]] inline double FreeDrainage(const Layer& layer, const DrainageConstants& c,
                                                  double water, const Power& power)
{
    const double se0 = layer.Saturation(water);
    if (!(se0 > 1e-12))
        return 0;
    const double eta = layer.exponent;
    double se1;
    if (eta > 1 && layer.wholeExponent > 0) {
        // se1 = se0 (1 + z)^(1/(1-eta)) with z = (eta - 1) a se0^(eta-1): over
        // one sub-step z is nearly always small, and the series spares the
        // two powers (and gives se0 - se1 without the cancellation).
        const double z = c.increase * power.Below(se0);
        if (z < kSeriesReach) {
            // By Estrin's scheme: the bottom layer's water waits on this sum
            // every sub-step, and Horner's rule is a chain of ten multiply-adds.
            const auto& b = c.binomial;
            static_assert(std::tuple_size_v<std::decay_t<decltype(b)>> == 10);
            const double z2 = z * z;
            const double z4 = z2 * z2;
            const double low = (b[0] + b[1] * z) + (b[2] + b[3] * z) * z2;
            const double high = (b[4] + b[5] * z) + (b[6] + b[7] * z) * z2;
            const double sum = (low + high * z4) + (b[8] + b[9] * z) * (z4 * z4);
            const double drained = -se0 * (z * sum) * layer.poreSpan * layer.thickness;
            return std::min(std::max(drained, 0.0), std::max(0.0, water - layer.residualWater));
        }
        se1 = se0 * std::pow(1.0 + z, c.inverse);
    } else if (eta == 1)
        se1 = se0 * c.decay;
    else if (eta > 1)
        se1 = std::pow(std::pow(se0, c.power) + c.increase, c.inverse);
    else
        se1 = std::pow(std::max(0.0, std::pow(se0, c.power) - c.decrease), c.inverse);
    const double drained = (se0 - se1) * layer.poreSpan * layer.thickness;
    return std::min(std::max(drained, 0.0), std::max(0.0, water - layer.residualWater));
}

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

DaySteps DaySubSteps(const std::vector<Layer>& layers, const std::vector<double>& water, double throughfall,
                     int subSteps, int cap)
{
    // Each layer at the water it would hold if the day's throughfall filled
    // the column from the top: a dry layer about to be wetted counts as wet.
    std::array<double, 5> wetted{};
    double arriving = throughfall;
    for (std::size_t k = 0; k < layers.size(); ++k) {
        const double taken = std::min(arriving, std::max(0.0, layers[k].fullWater - water[k]));
        arriving -= taken;
        wetted[k] = water[k] + taken;
    }
    // The largest fraction of a pore span that one sub-step of Darcy flow
    // (at the pair's head gradient and smaller conductivity) or of drainage
    // (at unit gradient) moves.
    const double subStepsDouble = subSteps;
    const Layer& bottom = layers.back();
    double fastest = std::max(0.0, bottom.Conductivity(wetted[layers.size() - 1]) /
                                       (bottom.poreSpan * bottom.thickness) / subStepsDouble);
    std::size_t fastestLayer = layers.size() - 1;
    for (std::size_t k = 0; k + 1 < layers.size(); ++k) {
        const Layer& a = layers[k];
        const Layer& b = layers[k + 1];
        const double conductivity = std::min(a.Conductivity(wetted[k]), b.Conductivity(wetted[k + 1]));
        const double spanA = a.poreSpan * a.thickness;
        const double spanB = b.poreSpan * b.thickness;
        const double span = std::min(spanA, spanB);
        // The suctions only matter where the capped gradient could make
        // this pair the fastest (on most days no pair comes near).
        if (!(conductivity * kGradientCap / span / subStepsDouble > fastest))
            continue;
        const double dz = 0.5 * (a.thickness + b.thickness);
        const double q =
            conductivity *
            std::min(kGradientCap, std::fabs(1.0 + (b.Suction(wetted[k + 1]) - a.Suction(wetted[k])) / dz));
        if (q / span / subStepsDouble > fastest) {
            fastest = q / span / subStepsDouble;
            fastestLayer = spanB < spanA ? k + 1 : k;
        }
    }
    int doublings = 0;
    while (fastest > kSubStepCriterion &&
           (doublings < kAlwaysDoublings || (std::int64_t{subSteps} << (doublings + 1)) <= cap)) {
        fastest *= 0.5;
        ++doublings;
    }
    return {subSteps << doublings, fastest > kSubStepCriterion ? static_cast<int>(fastestLayer) + 1 : 0};
}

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
