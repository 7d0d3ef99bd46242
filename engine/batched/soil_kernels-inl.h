// The vector forms of the soil loop's pieces (included once per target, as
// Highway's -inl headers are): the suction carried along a piece of the
// curve, the saturation, Se^eta of every lane, the drainage series, and
// what a lane carries from one sub-step to the next. Each gives, lane by
// lane, the scalar loop's bits.

#if defined(QUILVAN_BATCHED_SOIL_KERNELS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QUILVAN_BATCHED_SOIL_KERNELS_INL_H_
#undef QUILVAN_BATCHED_SOIL_KERNELS_INL_H_
#else
#define QUILVAN_BATCHED_SOIL_KERNELS_INL_H_
#endif

#include <hwy/highway.h>

#include "batched/soil_batch.h"

#include <cmath>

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

// DrainageSeries (processes/soil_drainage.h) in vectors: written again, as
// a template outside the target's pragmas may not call its operators.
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

// What a lane carries from one sub-step to the next.
template <int N> struct State {
    std::array<V, N> water;
    std::array<V, N> suction;
    V waiting;
    V infiltration;
    V soilEvap;
    std::array<V, 2> uptake;
    std::array<V, 3> deepUptake;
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
    for (std::size_t k = 0; k < 3; ++k)
        s.deepUptake[k] = hn::IfThenElse(active, s.deepUptake[k], before.deepUptake[k]);
    for (std::size_t k = 0; k < 4; ++k)
        s.flux[k] = hn::IfThenElse(active, s.flux[k], before.flux[k]);
    s.drained = hn::IfThenElse(active, s.drained, before.drained);
}

// The day's work with the powers the batch's exponents take.
template <class Work> HWY_INLINE void WithPowers(const SoilBatch& batch, const Work& work)
{
    if (batch.sharedExponent == 11)
        work(FixedPower<11>{batch});
    else if (batch.sharedExponent == 10)
        work(FixedPower<10>{batch});
    else
        work(LanePowers{batch});
}

} // namespace quilvan::batched::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
