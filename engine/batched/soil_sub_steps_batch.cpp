// The batched count of a day's sub-steps, compiled once for each vector
// target and chosen as the program runs.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "batched/soil_sub_steps_batch.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "batched/soil_batch.h"
#include "processes/water_table.h"

#include <cmath>

#include "batched/soil_kernels-inl.h"

HWY_BEFORE_NAMESPACE();
namespace quilvan::batched::HWY_NAMESPACE {

// The day's sub-steps of every lane, as DaySubSteps counts them (see
// processes/soil_sub_steps.cpp): the layers wetted from the top by the
// day's throughfall, the fastest fraction of a pore span that one sub-step
// of drainage or of flow between a pair would move, Nsub doubled while it
// is more than a fiftieth, six times and then up to the cap. The suctions
// are asked of the curves lane by lane, and only where the pair could be
// the fastest.
// The bottom's fraction of the lanes with a water table: the link's flux,
// unless the layer is that close to equilibrium with the table.
HWY_NOINLINE V TableFastest(const SoilBatch& b, V wettest, V bottomSpan, V subSteps, V fastest)
{
    const D d;
    HWY_ALIGN double wv[kMaxLanes], span[kMaxLanes], steps[kMaxLanes], r[kMaxLanes];
    hn::Store(wettest, d, wv);
    hn::Store(bottomSpan, d, span);
    hn::Store(subSteps, d, steps);
    hn::Store(fastest, d, r);
    const std::size_t bottom = static_cast<std::size_t>(b.layers) - 1;
    for (std::size_t lane = 0; lane < kMaxLanes; ++lane)
        if (b.tableLanes >> lane & 1) {
            const WaterTableLink& link = *b.waterTable[lane];
            const double suction = b.runLayers[lane][bottom].Suction(wv[lane]);
            r[lane] = 0;
            if (link.Reach(wv[lane], suction) / span[lane] > 0.02)
                r[lane] = std::fabs(link.Flux(suction)) / span[lane] / steps[lane];
        }
    return hn::Load(d, r);
}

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
    const V bottomSpan = Load(bottom.poreSpan) * Load(bottom.thickness);
    const V bottomConductivity = conductivity(n - 1);
    const V bottomFactor = Load(b.bottomFactor);
    V fastest = StdMax(zero, hn::IfThenElse(hn::Eq(bottomFactor, Splat(1.0)), bottomConductivity,
                                            bottomFactor * bottomConductivity) /
                                 bottomSpan / subSteps);
    if (b.tableLanes) [[unlikely]]
        fastest = TableFastest(b, wetted[n - 1], bottomSpan, subSteps, fastest);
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
    WithPowers(batch, [&](const auto& power) { SubStepsOf(batch, power); });
}

} // namespace quilvan::batched::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quilvan::batched {

HWY_EXPORT(BatchSubSteps);

void DaySubStepsBatch(SoilBatch& batch)
{
    HWY_DYNAMIC_DISPATCH(BatchSubSteps)(batch);
}

} // namespace quilvan::batched
#endif
