// The batched soil loop, compiled once for each vector target (Highway's
// foreach_target) and chosen as the program runs.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "batched/soil_batch.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "batched/soil_batch.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "batched/vector_ops-inl.h"

HWY_BEFORE_NAMESPACE();
namespace quilvan::batched::HWY_NAMESPACE {

// e^y - 1 by the series of CarriedFactor.
HWY_INLINE V CarriedFactorOf(V y)
{
    const D d;
    const V y2 = y * y;
    return (y + y2 * (hn::Set(d, 0.5) + y * hn::Set(d, 1.0 / 6))) +
           (y2 * y2) * ((hn::Set(d, 1.0 / 24) + y * hn::Set(d, 1.0 / 120)) +
                        y2 * (hn::Set(d, 1.0 / 720) + y * hn::Set(d, 1.0 / 5040)));
}

// CurveExp lane by lane: the same operations, the table read by a gather.
HWY_INLINE V CurveExpOf(V y)
{
    const D d;
    const hn::RebindToUnsigned<D> du;
    const hn::RebindToSigned<D> di;
    const V shift = hn::Set(d, 0x1.8p52);
    const V shifted = y * hn::Set(d, 64 / 0.69314718055994530942) + shift;
    const auto k = hn::BitCast(du, shifted);
    const V steps = shifted - shift;
    const V r =
        (y - steps * hn::Set(d, 0x1.62e42fef00000p-1 / 64)) - steps * hn::Set(d, 0x1.473de6af278edp-34 / 64);
    const V r2 = r * r;
    const V q = r + r2 * ((hn::Set(d, 0.5) + r * hn::Set(d, 1.0 / 6)) +
                          r2 * (hn::Set(d, 1.0 / 24) + r * hn::Set(d, 1.0 / 120)));
    const V t = hn::GatherIndex(d, kExp2Sixtyfourths.data(), hn::BitCast(di, hn::And(k, hn::Set(du, 63))));
    const V scale = hn::BitCast(d, hn::ShiftLeft<52>(hn::ShiftRight<6>(k) + hn::Set(du, 1023)));
    return (t + t * q) * scale;
}

// Se of a layer in every lane, clamped to [0, 1] as std::clamp does.
HWY_INLINE V Saturation(const LayerLanes& c, V water)
{
    const D d;
    const V se = (water * Load(c.perThickness) - Load(c.residual)) * Load(c.perPoreSpan);
    return X86Min(hn::Set(d, 1.0), X86Max(hn::Zero(d), se));
}

// The products of FixedWholePower (which are WholePower's), in vectors.
template <int Exponent> HWY_INLINE V WrittenOutPower(V x, V result)
{
    static_assert(Exponent >= 1);
    if constexpr (Exponent & 1)
        result = result * x;
    if constexpr ((Exponent >> 1) == 0)
        return result;
    else
        return WrittenOutPower<(Exponent >> 1)>(x * x, result);
}

// Se^eta with eta 10 or 11 in every lane.
template <int Eta> struct FixedPower {
    const SoilBatch& batch;
    HWY_INLINE V Of(V se) const { return WrittenOutPower<Eta>(se, hn::Set(D(), 1.0)); }
    HWY_INLINE V Below(V se) const { return WrittenOutPower<Eta - 1>(se, hn::Set(D(), 1.0)); }
};

// The drainage series of DrainageSeries, in vectors.
HWY_INLINE V DrainageSeriesOf(V negativeSe0, V z, const std::array<Lanes, 10>& binomial, V poreSpan,
                              V thickness)
{
    const auto b = [&](std::size_t k) { return Load(binomial[k]); };
    const V z2 = z * z;
    const V z4 = z2 * z2;
    const V low = (b(0) + b(1) * z) + (b(2) + b(3) * z) * z2;
    const V high = (b(4) + b(5) * z) + (b(6) + b(7) * z) * z2;
    const V sum = (low + high * z4) + (b(8) + b(9) * z) * (z4 * z4);
    return negativeSe0 * (z * sum) * poreSpan * thickness;
}

// Each lane's eta: a whole one by the squarings of WholePower, lane by
// lane the same products; a fractional one by pow.
struct LanePowers {
    const SoilBatch& batch;
    HWY_INLINE static V Squarings(V x, const std::array<Lanes, 7>& bit)
    {
        const D d;
        V result = hn::Set(d, 1.0);
        for (std::size_t k = 0; k < bit.size(); ++k) {
            result = hn::IfThenElse(hn::Gt(Load(bit[k]), hn::Zero(d)), result * x, result);
            x = x * x;
        }
        return result;
    }
    HWY_INLINE V Of(V se) const
    {
        V result = Squarings(se, batch.exponentBit);
        if (batch.anyFractional) {
            HWY_ALIGN double s[kMaxLanes];
            HWY_ALIGN double r[kMaxLanes];
            hn::Store(se, D(), s);
            hn::Store(result, D(), r);
            for (int lane = 0; lane < batch.lanes; ++lane) {
                const Layer& layer = *batch.runLayers[static_cast<std::size_t>(lane)];
                if (layer.wholeExponent == 0)
                    r[lane] = std::pow(s[lane], layer.exponent);
            }
            result = hn::Load(D(), r);
        }
        return result;
    }
    HWY_INLINE V Below(V se) const { return Squarings(se, batch.belowExponentBit); }
};

// What a lane carries from one sub-step to the next.
template <int N> struct State {
    std::array<V, N> water;
    std::array<V, N> suction;
    V waiting;
    V infiltration;
    V soilEvap;
    std::array<V, 2> uptake;
    std::array<V, 4> flux;
    V drained;
};

template <int N> HWY_INLINE void Keep(State<N>& s, const State<N>& before, M active)
{
    for (std::size_t k = 0; k < N; ++k) {
        s.water[k] = hn::IfThenElse(active, s.water[k], before.water[k]);
        s.suction[k] = hn::IfThenElse(active, s.suction[k], before.suction[k]);
    }
    s.waiting = hn::IfThenElse(active, s.waiting, before.waiting);
    s.infiltration = hn::IfThenElse(active, s.infiltration, before.infiltration);
    s.soilEvap = hn::IfThenElse(active, s.soilEvap, before.soilEvap);
    for (std::size_t k = 0; k < 2; ++k)
        s.uptake[k] = hn::IfThenElse(active, s.uptake[k], before.uptake[k]);
    for (std::size_t k = 0; k < 4; ++k)
        s.flux[k] = hn::IfThenElse(active, s.flux[k], before.flux[k]);
    s.drained = hn::IfThenElse(active, s.drained, before.drained);
}

// The loop of one day, for N layers. The state lives in a local the
// operations are inlined on, so that it stays in registers; only the
// pieces of the curves, which the scalar operations of a lane update, are
// held in memory.
template <int N, class Power> class DayLoop {
public:
    DayLoop(SoilBatch& batch, const Power& power) : b(batch), power(power) {}

    void Run()
    {
        const D d;
        const std::size_t width = hn::Lanes(d);
        int minSteps = INT_MAX;
        int maxSteps = 0;
        HWY_ALIGN double stepCount[kMaxLanes] = {};
        for (std::size_t lane = 0; lane < width; ++lane) {
            const int steps = static_cast<int>(lane) < b.lanes ? b.steps[lane] : 0;
            stepCount[lane] = steps;
            minSteps = std::min(minSteps, steps);
            maxSteps = std::max(maxSteps, steps);
        }
        const V stepsOf = hn::Load(d, stepCount);
        State<N> s;
        for (std::size_t k = 0; k < N; ++k) {
            s.water[k] = Load(b.water[k]);
            s.suction[k] = hn::Zero(d);
            for (std::size_t lane = 0; lane < kMaxLanes; ++lane) {
                low[k][lane] = 1;
                high[k][lane] = 0;
                rate[k][lane] = 0;
            }
        }
        if constexpr (N > 1) {
            // The day starts from the curve, as the scalar loop's does.
            for (std::size_t k = 0; k < N; ++k) {
                HWY_ALIGN double start[kMaxLanes] = {};
                for (int lane = 0; lane < b.lanes; ++lane) {
                    const auto l = static_cast<std::size_t>(lane);
                    const Layer& layer = LayerOf(k, l);
                    const double w = b.water[k][l];
                    const RetentionCurve::Piece piece = layer.PieceAt(w * layer.perThickness);
                    low[k][l] = piece.low;
                    high[k][l] = piece.high;
                    rate[k][l] = piece.slope * layer.perThickness;
                    start[l] = layer.Suction(w);
                }
                s.suction[k] = hn::Load(d, start);
            }
        }
        s.waiting = hn::Zero(d);
        s.infiltration = hn::Zero(d);
        s.soilEvap = hn::Zero(d);
        s.uptake = {hn::Zero(d), hn::Zero(d)};
        s.flux = {hn::Zero(d), hn::Zero(d), hn::Zero(d), hn::Zero(d)};
        s.drained = hn::Zero(d);
        const M all = hn::FirstN(d, width);
        int step = 0;
        for (; step < minSteps; ++step)
            Step(s, all);
        for (; step < maxSteps; ++step) {
            // Some lanes' day is done: they keep what they hold.
            const M active = hn::Lt(hn::Set(d, static_cast<double>(step)), stepsOf);
            const State<N> before = s;
            Step(s, active);
            Keep(s, before, active);
        }
        for (std::size_t k = 0; k < N; ++k)
            hn::Store(s.water[k], d, b.water[k].data());
        hn::Store(s.infiltration, d, b.infiltration.data());
        hn::Store(s.waiting, d, b.runoff.data()); // what could not enter the soil runs off that day
        hn::Store(s.soilEvap, d, b.soilEvap.data());
        for (std::size_t k = 0; k < 2; ++k)
            hn::Store(s.uptake[k], d, b.uptake[k].data());
        for (std::size_t k = 0; k < 4; ++k)
            hn::Store(s.flux[k], d, b.interfaceFlux[k].data());
        hn::Store(s.drained, d, b.drainageOut.data());
    }

private:
    CarriedPiece PieceOf(std::size_t k, std::size_t lane)
    {
        return {&low[k][lane], &high[k][lane], &rate[k][lane]};
    }
    const Layer& LayerOf(std::size_t k, std::size_t lane) const { return b.runLayers[lane][k]; }

    // The suction of layer k at water w, carried from s by the change dw;
    // only the lanes of `take` are asked, the others' result is not used.
    HWY_INLINE V Carry(std::size_t k, V s, V w, V dw, M take)
    {
        const D d;
        const V theta = w * Load(b.layer[k].perThickness);
        const V y = hn::Load(d, rate[k]) * dw;
        const M inPiece = hn::And(hn::Ge(theta, hn::Load(d, low[k])), hn::Lt(theta, hn::Load(d, high[k])));
        const V size = hn::Abs(y);
        const M series = hn::Le(size, hn::Set(d, kCarriedStep));
        V result = s + s * CarriedFactorOf(y);
        if (const unsigned rare = Bits(hn::AndNot(hn::And(inPiece, series), take))) [[unlikely]] {
            // Larger steps within the piece by the curve's exponential,
            // lanes leaving it by the curve itself.
            const M byExp = hn::AndNot(series, hn::And(inPiece, hn::Le(size, hn::Set(d, kCarriedExpReach))));
            result = hn::IfThenElse(byExp, s * CurveExpOf(y), result);
            if (const unsigned fresh = rare & ~Bits(byExp))
                return CarryRare(k, s, w, dw, result, fresh);
        }
        return result;
    }

    HWY_NOINLINE V CarryRare(std::size_t k, V s, V w, V dw, V result, unsigned rare)
    {
        const D d;
        HWY_ALIGN double sv[kMaxLanes], wv[kMaxLanes], dwv[kMaxLanes], r[kMaxLanes];
        hn::Store(s, d, sv);
        hn::Store(w, d, wv);
        hn::Store(dw, d, dwv);
        hn::Store(result, d, r);
        for (std::size_t lane = 0; lane < kMaxLanes; ++lane)
            if (rare >> lane & 1)
                r[lane] = CarrySuction(LayerOf(k, lane), PieceOf(k, lane), sv[lane], wv[lane], dwv[lane]);
        return hn::Load(d, r);
    }

    // The lanes of `settle` cut back to equilibrium, the others' values kept.
    HWY_NOINLINE void Settle(std::size_t k, unsigned settle, unsigned downBits, V wa, V wb, V m, V head, V gm,
                             V perDz, V& amount, V& newA, V& newB)
    {
        const D d;
        HWY_ALIGN double wav[kMaxLanes], wbv[kMaxLanes], mv[kMaxLanes], hv[kMaxLanes], gv[kMaxLanes],
            pz[kMaxLanes], av[kMaxLanes], nav[kMaxLanes], nbv[kMaxLanes];
        hn::Store(wa, d, wav);
        hn::Store(wb, d, wbv);
        hn::Store(m, d, mv);
        hn::Store(head, d, hv);
        hn::Store(gm, d, gv);
        hn::Store(perDz, d, pz);
        hn::Store(amount, d, av);
        hn::Store(newA, d, nav);
        hn::Store(newB, d, nbv);
        for (std::size_t lane = 0; lane < kMaxLanes; ++lane) {
            if (!(settle >> lane & 1))
                continue;
            const LaneTransfer t = SettleTransfer(LayerOf(k, lane), LayerOf(k + 1, lane), PieceOf(k, lane),
                                                  PieceOf(k + 1, lane), wav[lane], wbv[lane], mv[lane],
                                                  hv[lane], gv[lane], (downBits >> lane & 1) != 0, pz[lane]);
            av[lane] = t.amount;
            nav[lane] = t.suctionA;
            nbv[lane] = t.suctionB;
        }
        amount = hn::Load(d, av);
        newA = hn::Load(d, nav);
        newB = hn::Load(d, nbv);
    }

    // The transfer between layers k and k + 1.
    HWY_INLINE void Interface(State<N>& s, std::size_t k, M active)
    {
        const D d;
        const V zero = hn::Zero(d);
        const LayerLanes& a = b.layer[k];
        const LayerLanes& c = b.layer[k + 1];
        const V wa = s.water[k];
        const V wb = s.water[k + 1];
        const V sa = s.suction[k];
        const V sb = s.suction[k + 1];
        const V ka = Load(a.satConductivity) * power.Of(Saturation(a, wa));
        const V kb = Load(c.satConductivity) * power.Of(Saturation(c, wb));
        const V meanConductivity = hn::Set(d, 0.5) * (ka + kb);
        const V perDz = Load(b.perDz[k]);
        const V head = (sb - sa) * perDz;
        const V q = meanConductivity * (hn::Set(d, 1.0) + head);
        const V dt = Load(b.dt);
        const M down = hn::Gt(q, zero);
        const M up = hn::Lt(q, zero);
        const V limitDown = StdMax(zero, StdMin(wa - Load(a.residualWater), Load(c.fullWater) - wb));
        const V limitUp = StdMax(zero, StdMin(wb - Load(c.residualWater), Load(a.fullWater) - wa));
        const V m = hn::IfThenElse(down, StdMin(q * dt, limitDown), StdMin(hn::Neg(q) * dt, limitUp));
        V amount = hn::IfThenElse(down, m, hn::IfThenElse(up, hn::Neg(m), zero));
        V newA = sa;
        V newB = sb;
        const M take = hn::And(hn::And(hn::Or(down, up), hn::Gt(m, zero)), active);
        if (!hn::AllFalse(d, take)) {
            const V minus = hn::Neg(amount);
            // A lane that moves nothing carries its suctions by nothing,
            // which leaves them as they are.
            newA = Carry(k, sa, wa + minus, minus, take);
            newB = Carry(k + 1, sb, wb + amount, amount, take);
            const V one = hn::Set(d, 1.0);
            const V gm =
                hn::IfThenElse(down, one + (newB - newA) * perDz, hn::Neg(one) + (newA - newB) * perDz);
            if (const unsigned settle = Bits(hn::And(take, hn::Lt(gm, zero)))) [[unlikely]]
                Settle(k, settle, Bits(down), wa, wb, m, head, gm, perDz, amount, newA, newB);
        }
        s.water[k] = wa - amount;
        s.water[k + 1] = wb + amount;
        s.suction[k] = newA;
        s.suction[k + 1] = newB;
        s.flux[k] = s.flux[k] + amount;
    }

    // Drainage of the lanes the vector series does not serve.
    HWY_NOINLINE V DrainageRare(V w, V out, unsigned other)
    {
        const D d;
        HWY_ALIGN double wv[kMaxLanes], r[kMaxLanes];
        hn::Store(w, d, wv);
        hn::Store(out, d, r);
        for (std::size_t lane = 0; lane < kMaxLanes; ++lane)
            if (other >> lane & 1)
                r[lane] = FreeDrainage(LayerOf(N - 1, lane), b.drainage[lane], wv[lane]);
        return hn::Load(d, r);
    }

    // Free drainage from the bottom layer.
    HWY_INLINE void Drainage(State<N>& s, M active)
    {
        const D d;
        const V zero = hn::Zero(d);
        constexpr std::size_t k = N - 1;
        const LayerLanes& c = b.layer[k];
        const V w = s.water[k];
        const V se0 = Saturation(c, w);
        const M drains = hn::Gt(se0, hn::Set(d, 1e-12));
        const V z = Load(b.drainageIncrease) * power.Below(se0);
        const M series = hn::And(hn::Gt(Load(b.seriesDrainage), zero), hn::Lt(z, hn::Set(d, kSeriesReach)));
        const V drained =
            DrainageSeriesOf(hn::Neg(se0), z, b.drainageBinomial, Load(c.poreSpan), Load(c.thickness));
        V out = StdMin(StdMax(drained, zero), StdMax(zero, w - Load(c.residualWater)));
        if (const unsigned other = Bits(hn::AndNot(series, hn::And(drains, active)))) [[unlikely]]
            out = DrainageRare(w, out, other);
        out = hn::IfThenElse(drains, out, zero);
        const M changed = hn::Ne(out, zero);
        if (!hn::AllFalse(d, changed)) {
            const V left = w - out;
            s.water[k] = hn::IfThenElse(changed, left, w);
            if constexpr (N > 1)
                s.suction[k] = hn::IfThenElse(
                    changed, Carry(k, s.suction[k], left, hn::Neg(out), hn::And(changed, active)),
                    s.suction[k]);
        }
        s.drained = s.drained + out;
    }

    HWY_INLINE void Step(State<N>& s, M active)
    {
        const D d;
        const V zero = hn::Zero(d);
        const LayerLanes& top = b.layer[0];
        s.waiting = s.waiting + Load(b.arriving);
        const V entering =
            StdMin(StdMin(s.waiting, Load(b.entry)), StdMax(zero, Load(top.fullWater) - s.water[0]));
        s.water[0] = s.water[0] + entering;
        s.waiting = s.waiting - entering;
        const V e = StdMin(Load(b.evaporation), StdMax(zero, s.water[0] - Load(top.residualWater)));
        s.water[0] = s.water[0] - e;
        s.infiltration = s.infiltration + entering;
        s.soilEvap = s.soilEvap + e;
        const V taken0 = StdMin(Load(b.uptakeRate[0]), StdMax(zero, s.water[0] - Load(b.limitWater[0])));
        s.water[0] = s.water[0] - taken0;
        s.uptake[0] = s.uptake[0] + taken0;
        if constexpr (N > 1) {
            const V taken1 = StdMin(Load(b.uptakeRate[1]), StdMax(zero, s.water[1] - Load(b.limitWater[1])));
            s.water[1] = s.water[1] - taken1;
            s.uptake[1] = s.uptake[1] + taken1;
            s.suction[0] = Carry(0, s.suction[0], s.water[0], (entering - e) - taken0, active);
            s.suction[1] = Carry(1, s.suction[1], s.water[1], hn::Neg(taken1), active);
            for (std::size_t k = 0; k + 1 < N; ++k)
                Interface(s, k, active);
        }
        Drainage(s, active);
    }

    SoilBatch& b;
    const Power& power;
    HWY_ALIGN double low[N][kMaxLanes];
    HWY_ALIGN double high[N][kMaxLanes];
    HWY_ALIGN double rate[N][kMaxLanes];
};

template <class Power> void DayOfLayers(SoilBatch& batch, const Power& power)
{
    switch (batch.layers) {
    case 1:
        return DayLoop<1, Power>(batch, power).Run();
    case 2:
        return DayLoop<2, Power>(batch, power).Run();
    case 3:
        return DayLoop<3, Power>(batch, power).Run();
    case 4:
        return DayLoop<4, Power>(batch, power).Run();
    default:
        return DayLoop<5, Power>(batch, power).Run();
    }
}

void BatchDay(SoilBatch& batch)
{
    if (batch.sharedExponent == 11)
        DayOfLayers(batch, FixedPower<11>{batch});
    else if (batch.sharedExponent == 10)
        DayOfLayers(batch, FixedPower<10>{batch});
    else
        DayOfLayers(batch, LanePowers{batch});
}

// The day's sub-steps of every lane, as DaySubSteps counts them (see
// processes/soil_sub_steps.cpp): the layers wetted from the top by the
// day's throughfall, the fastest fraction of a pore span that one sub-step
// of drainage or of flow between a pair would move, Nsub doubled while it
// is more than a fiftieth, six times and then up to the cap. The suctions
// are asked of the curves lane by lane, and only where the pair could be
// the fastest.
template <class Power> void SubStepsOf(SoilBatch& b, const Power& power)
{
    const D d;
    const V zero = hn::Zero(d);
    const std::size_t n = static_cast<std::size_t>(b.layers);
    std::array<V, kMaxLayers> wetted;
    V arriving = Load(b.dayThroughfall);
    for (std::size_t k = 0; k < n; ++k) {
        const V water = Load(b.water[k]);
        const V taken = StdMin(arriving, StdMax(zero, Load(b.layer[k].fullWater) - water));
        arriving = arriving - taken;
        wetted[k] = water + taken;
    }
    const V subSteps = Load(b.nsub);
    const auto conductivity = [&](std::size_t k) {
        return Load(b.layer[k].satConductivity) * power.Of(Saturation(b.layer[k], wetted[k]));
    };
    const LayerLanes& bottom = b.layer[n - 1];
    V fastest =
        StdMax(zero, conductivity(n - 1) / (Load(bottom.poreSpan) * Load(bottom.thickness)) / subSteps);
    V fastestLayer = Splat(static_cast<double>(n - 1));
    const V gradientCap = Splat(10.0);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const LayerLanes& a = b.layer[k];
        const LayerLanes& c = b.layer[k + 1];
        const V pairConductivity = StdMin(conductivity(k), conductivity(k + 1));
        const V spanA = Load(a.poreSpan) * Load(a.thickness);
        const V spanB = Load(c.poreSpan) * Load(c.thickness);
        const V span = StdMin(spanA, spanB);
        const unsigned consider =
            Bits(hn::Gt(pairConductivity * gradientCap / span / subSteps, fastest)) & ((1u << b.lanes) - 1);
        if (!consider)
            continue;
        HWY_ALIGN double wa[kMaxLanes], wb[kMaxLanes], sa[kMaxLanes] = {}, sb[kMaxLanes] = {};
        hn::Store(wetted[k], d, wa);
        hn::Store(wetted[k + 1], d, wb);
        for (std::size_t lane = 0; lane < kMaxLanes; ++lane)
            if (consider >> lane & 1) {
                sa[lane] = b.runLayers[lane][k].Suction(wa[lane]);
                sb[lane] = b.runLayers[lane][k + 1].Suction(wb[lane]);
            }
        const V dz = Splat(0.5) * (Load(a.thickness) + Load(c.thickness));
        const V q = pairConductivity *
                    StdMin(gradientCap, hn::Abs(Splat(1.0) + (hn::Load(d, sb) - hn::Load(d, sa)) / dz));
        const V fraction = q / span / subSteps;
        HWY_ALIGN double considered[kMaxLanes] = {};
        for (std::size_t lane = 0; lane < kMaxLanes; ++lane)
            considered[lane] = consider >> lane & 1 ? 1 : 0;
        const M faster = hn::And(hn::Gt(hn::Load(d, considered), zero), hn::Gt(fraction, fastest));
        fastest = hn::IfThenElse(faster, fraction, fastest);
        fastestLayer = hn::IfThenElse(faster,
                                      hn::IfThenElse(hn::Lt(spanB, spanA), Splat(static_cast<double>(k + 1)),
                                                     Splat(static_cast<double>(k))),
                                      fastestLayer);
    }
    const V criterion = Splat(0.02);
    const V cap = Load(b.cap);
    V doublings = zero;
    V next = subSteps + subSteps; // the sub-steps one more doubling would give
    for (;;) {
        const M more =
            hn::And(hn::Gt(fastest, criterion), hn::Or(hn::Lt(doublings, Splat(6.0)), hn::Le(next, cap)));
        if ((Bits(more) & ((1u << b.lanes) - 1)) == 0)
            break;
        fastest = hn::IfThenElse(more, fastest * Splat(0.5), fastest);
        doublings = hn::IfThenElse(more, doublings + Splat(1.0), doublings);
        next = hn::IfThenElse(more, next + next, next);
    }
    HWY_ALIGN double doubled[kMaxLanes], layer[kMaxLanes], over[kMaxLanes];
    hn::Store(doublings, d, doubled);
    hn::Store(fastestLayer, d, layer);
    hn::Store(hn::IfThenElse(hn::Gt(fastest, criterion), Splat(1.0), zero), d, over);
    for (int lane = 0; lane < b.lanes; ++lane) {
        const auto l = static_cast<std::size_t>(lane);
        b.daySteps[l] = static_cast<int>(b.nsub[l]) << static_cast<int>(doubled[l]);
        b.cappedLayer[l] = over[l] > 0 ? static_cast<int>(layer[l]) + 1 : 0;
    }
}

void BatchSubSteps(SoilBatch& batch)
{
    if (batch.sharedExponent == 11)
        SubStepsOf(batch, FixedPower<11>{batch});
    else if (batch.sharedExponent == 10)
        SubStepsOf(batch, FixedPower<10>{batch});
    else
        SubStepsOf(batch, LanePowers{batch});
}

int TargetLanes()
{
    return static_cast<int>(hn::Lanes(D()));
}

int64_t Target()
{
    return HWY_TARGET;
}

} // namespace quilvan::batched::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quilvan::batched {

HWY_EXPORT(BatchDay);
HWY_EXPORT(BatchSubSteps);
HWY_EXPORT(TargetLanes);
HWY_EXPORT(Target);

void SoilWaterBatchDay(SoilBatch& batch)
{
    HWY_DYNAMIC_DISPATCH(BatchDay)(batch);
}

void DaySubStepsBatch(SoilBatch& batch)
{
    HWY_DYNAMIC_DISPATCH(BatchSubSteps)(batch);
}

int BatchLanes()
{
    return HWY_DYNAMIC_DISPATCH(TargetLanes)();
}

std::string_view BatchTargetName()
{
    return hwy::TargetName(HWY_DYNAMIC_DISPATCH(Target)());
}

} // namespace quilvan::batched
#endif
