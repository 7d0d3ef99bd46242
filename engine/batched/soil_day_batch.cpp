// The batched soil loop of a day, compiled once for each vector target
// (Highway's foreach_target) and chosen as the program runs.

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each target, so the path must resolve
// from the include directories, and all code above the HWY_ONCE block is compiled several times,
// each time in its own HWY_NAMESPACE.
#define HWY_TARGET_INCLUDE "batched/soil_day_batch.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "batched/soil_batch.h"
#include "processes/water_table.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <span>

#include "batched/soil_kernels-inl.h"

// Switches on the target's instruction set up to HWY_AFTER_NAMESPACE. Ordinary headers belong
// above it, or their inline functions would be compiled for a processor the program may not run
// on.
HWY_BEFORE_NAMESPACE();
namespace quilvan::batched::HWY_NAMESPACE {

// The loop of one day, for N layers. The state lives in a local the
// operations are inlined on, so that it stays in registers; only the
// pieces of the curves, which the scalar operations of a lane update, are
// held in memory.
template <int N, class Power> class DayLoop {
public:
    // Keeps references only, so batch and power must outlive the loop. The arrays hold nothing
    // usable until Run fills them.
    DayLoop(SoilBatch& batch, const Power& power) : b(batch), power(power) {}

    // Reads the starting water and step counts from the batch, runs as many sub-steps as the
    // longest lane needs, then overwrites the batch's water and totals. The totals start from
    // zero, so they are those of this day alone.
    void Run()
    {
        const D d;
        const std::size_t width = hn::Lanes(d);
        int minSteps = INT_MAX;
        int maxSteps = 0;
        HWY_ALIGN double stepCount[kMaxLanes] = {};
        for (std::size_t lane = 0; lane < width; ++lane) {
            // Lanes past b.lanes count no steps. With 3 lanes of 8, 8 and 16 steps in a vector of
            // 4, minSteps is 0 and maxSteps 16, so the whole day runs in the masked loop.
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
                // Low above high makes an empty piece: no water content is both at least 1 and
                // below 0, so a lane without a piece of its own never passes the vector test in
                // Carry.
                low[k][lane] = 1;
                high[k][lane] = 0;
                rate[k][lane] = 0;
            }
        }
        // A single layer has no neighbour to exchange water with, so its suction is not carried;
        // TableTransfer asks the curve for it when needed.
        if constexpr (N > 1) {
            // The day starts from the curve, as the scalar loop's does.
            for (std::size_t k = 0; k < N; ++k) {
                HWY_ALIGN double start[kMaxLanes] = {};
                for (int lane = 0; lane < b.lanes; ++lane) {
                    const auto l = static_cast<std::size_t>(lane);
                    const Layer& layer = LayerOf(k, l);
                    const double w = b.water[k][l];
                    // Pieces are bounded in water content, not in water depth, hence the factor
                    // perThickness here and in the rate, which turns a change of depth straight
                    // into the exponent Carry uses.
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
        s.deepUptake = {hn::Zero(d), hn::Zero(d), hn::Zero(d)};
        for (std::size_t lane = 0; lane < kMaxLanes; ++lane)
            tableInterval[lane] = 0;
        s.flux = {hn::Zero(d), hn::Zero(d), hn::Zero(d), hn::Zero(d)};
        s.drained = hn::Zero(d);
        const M all = hn::FirstN(d, width);
        int step = 0;
        // Up to minSteps every lane still has work, so no copy of the state is needed.
        for (; step < minSteps; ++step)
            Step(s, all);
        for (; step < maxSteps; ++step) {
            // Some lanes' day is done: they keep what they hold.
            const M active = hn::Lt(hn::Set(d, static_cast<double>(step)), stepsOf);
            // Step adds and subtracts in all lanes, finished ones too, so their values are put
            // back from this copy. Keep does not cover the pieces and table intervals held in
            // memory; Step protects those by passing `active` down to the scalar paths.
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
        for (std::size_t k = 0; k < 3; ++k)
            hn::Store(s.deepUptake[k], d, b.deepUptake[k].data());
        for (std::size_t k = 0; k < 4; ++k)
            hn::Store(s.flux[k], d, b.interfaceFlux[k].data());
        hn::Store(s.drained, d, b.drainageOut.data());
    }

private:
    // Hands out pointers into the arrays, so that a piece replaced by a scalar operation is the
    // one the next vector Carry tests against.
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
        // w is the water after the change, while s is still the suction before it.
        const V theta = w * Load(b.layer[k].perThickness);
        const V y = hn::Load(d, rate[k]) * dw;
        // The piece is half open: a content equal to high already belongs outside it and takes the
        // rare path.
        const M inPiece = hn::And(hn::Ge(theta, hn::Load(d, low[k])), hn::Lt(theta, hn::Load(d, high[k])));
        const V size = hn::Abs(y);
        const M series = hn::Le(size, hn::Set(d, kCarriedStep));
        // Computes s * e^y as s + s * (e^y - 1). With s = 100 and y = 0.01 the factor is about
        // 0.01005 and the result about 101.005; with y = 0 it is exactly s.
        V result = s + s * CarriedFactorOf(y);
        // AndNot negates its first argument: these are the lanes of `take` that left the piece or
        // whose step is too large for the series.
        if (const unsigned rare = Bits(hn::AndNot(hn::And(inPiece, series), take))) [[unlikely]] {
            // Larger steps within the piece by the curve's exponential,
            // lanes leaving it by the curve itself.
            const M byExp = hn::AndNot(series, hn::And(inPiece, hn::Le(size, hn::Set(d, kCarriedExpReach))));
            result = hn::IfThenElse(byExp, s * CurveExpOf(y), result);
            // Lanes already served by the exponential are dropped; their values travel on inside
            // `result`.
            if (const unsigned fresh = rare & ~Bits(byExp))
                return CarryRare(k, s, w, dw, result, fresh);
        }
        return result;
    }

    // Replaces only the lanes set in `rare`; the others come back with the value in `result`.
    HWY_NOINLINE V CarryRare(std::size_t k, V s, V w, V dw, V result, unsigned rare)
    {
        const D d;
        HWY_ALIGN double sv[kMaxLanes], wv[kMaxLanes], dwv[kMaxLanes], r[kMaxLanes];
        hn::Store(s, d, sv);
        hn::Store(w, d, wv);
        hn::Store(dw, d, dwv);
        hn::Store(result, d, r);
        // Runs to kMaxLanes whatever the vector's width. Elements past the width were never
        // stored, but their bits are clear, so they are not read.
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
            // wa and wb are the waters before the transfer and m its size without sign; the
            // direction comes from downBits. The returned amount is signed, positive downwards, as
            // Interface subtracts it from the upper layer.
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
        // Gravity gives the 1, the suction difference the rest; positive is downwards. With perDz
        // = 0.1 and sa = 100, sb = 150 gives 6 times the mean conductivity down, and sb = 50 gives
        // 4 times up.
        const V q = meanConductivity * (hn::Set(d, 1.0) + head);
        const V dt = Load(b.dt);
        const M down = hn::Gt(q, zero);
        const M up = hn::Lt(q, zero);
        // The giving layer keeps its residual water and the receiving one is not filled past
        // fullWater. With 3 to give and room for 2, at most 2 moves; the outer maximum stops a
        // layer already beyond its bound from turning the flow round.
        const V limitDown = StdMax(zero, StdMin(wa - Load(a.residualWater), Load(c.fullWater) - wb));
        const V limitUp = StdMax(zero, StdMin(wb - Load(c.residualWater), Load(a.fullWater) - wa));
        const V m = hn::IfThenElse(down, StdMin(q * dt, limitDown), StdMin(hn::Neg(q) * dt, limitUp));
        V amount = hn::IfThenElse(down, m, hn::IfThenElse(up, hn::Neg(m), zero));
        V newA = sa;
        V newB = sb;
        // Finished lanes are left out here because Carry and Settle may change the pieces in
        // memory.
        const M take = hn::And(hn::And(hn::Or(down, up), hn::Gt(m, zero)), active);
        if (!hn::AllFalse(d, take)) {
            const V minus = hn::Neg(amount);
            // A lane that moves nothing carries its suctions by nothing,
            // which leaves them as they are.
            newA = Carry(k, sa, wa + minus, minus, take);
            newB = Carry(k + 1, sb, wb + amount, amount, take);
            const V one = hn::Set(d, 1.0);
            // The gradient after the full move, counted along the direction of flow. Below zero
            // the move went past equilibrium: flowing down with newA = 130, newB = 115 and perDz =
            // 0.1 gives 1 - 1.5 = -0.5, and Settle cuts the amount back.
            const V gm =
                hn::IfThenElse(down, one + (newB - newA) * perDz, hn::Neg(one) + (newA - newB) * perDz);
            if (const unsigned settle = Bits(hn::And(take, hn::Lt(gm, zero)))) [[unlikely]]
                Settle(k, settle, Bits(down), wa, wb, m, head, gm, perDz, amount, newA, newB);
        }
        // One signed amount leaves layer k and enters k + 1, so the pair's water is conserved up
        // to rounding. It must be the settled amount, to agree with the suctions stored below.
        s.water[k] = wa - amount;
        s.water[k + 1] = wb + amount;
        s.suction[k] = newA;
        s.suction[k + 1] = newB;
        // Net flow over the day, positive downwards; upward sub-steps reduce it.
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

    // The link to a water table of the lanes `lanes`, in place of their free
    // drainage (out < 0 lifts water into the layer), as Transfer gives it;
    // each lane keeps the piece of the link's curve it read.
    HWY_NOINLINE V TableTransfer(const State<N>& s, V out, unsigned lanes)
    {
        const D d;
        HWY_ALIGN double wv[kMaxLanes], sv[kMaxLanes], dt[kMaxLanes], r[kMaxLanes];
        hn::Store(s.water[N - 1], d, wv);
        hn::Store(s.suction[N - 1], d, sv);
        hn::Store(Load(b.dt), d, dt);
        hn::Store(out, d, r);
        SoilBatch::TableLanes& t = b.table;
        for (std::size_t lane = 0; lane < kMaxLanes; ++lane) {
            if (!(lanes >> lane & 1))
                continue;
            // Each lane set in b.tableLanes must have a link here, as the pointer is followed
            // unchecked.
            const WaterTableLink& link = *b.waterTable[lane];
            const double suction = N > 1 ? sv[lane] : LayerOf(N - 1, lane).Suction(wv[lane]);
            std::size_t& interval = tableInterval[lane];
            r[lane] = link.Transfer(wv[lane], suction, dt[lane], interval);
            const std::span<const double> nodes = link.Suctions();
            // At or beyond the end nodes there is no cubic to keep, so the lane's cached piece
            // stays as it was.
            if (link.Closed() || !(suction > nodes.front() && suction < nodes.back()))
                continue;
            // Cached in the batch for TableOut, which can then evaluate the same cubic without the
            // link in later sub-steps.
            t.low[lane] = nodes[interval];
            t.high[lane] = nodes[interval + 1];
            for (std::size_t c = 0; c < 4; ++c)
                t.cubic[c][lane] = link.Cubic(interval)[c];
        }
        return hn::Load(d, r);
    }

    // The same in vectors for the lanes whose bottom suction stays within
    // the piece they read last, the others as above.
    HWY_INLINE V TableOut(const State<N>& s, V out, unsigned lanes)
    {
        // Without a carried suction there is nothing to compare with the cached piece, so a single
        // layer always takes the scalar way.
        if constexpr (N == 1)
            return TableTransfer(s, out, lanes);
        const D d;
        const V zero = hn::Zero(d);
        const SoilBatch::TableLanes& t = b.table;
        const V suction = s.suction[N - 1];
        const V w = s.water[N - 1];
        const V low = Load(t.low);
        const M inPiece = hn::And(hn::And(hn::Ge(suction, low), hn::Lt(suction, Load(t.high))),
                                  hn::Gt(suction, Load(t.lowest)));
        const unsigned fast = lanes & Bits(inPiece);
        if (fast) {
            // The cubic is written in the distance from the piece's lower node. Coefficients 2, 1,
            // 0.5, 0 at x = 2 give 2 + 2 * (1 + 2 * 0.5) = 6.
            const V x = suction - low;
            const V q =
                Load(t.cubic[0]) + x * (Load(t.cubic[1]) + x * (Load(t.cubic[2]) + x * Load(t.cubic[3])));
            const V dt = Load(b.dt);
            // Draining stops at the residual water or at the dry equilibrium, whichever is reached
            // first.
            const V down = StdMin(q * dt, StdMin(StdMax(zero, w - Load(t.residualWater)),
                                                 StdMax(zero, w - Load(t.dryEquilibrium))));
            // Lifting stops at a full layer or at the wet equilibrium. With q = -3, dt = 0.5, room
            // for 1 and 0.8 left to equilibrium, 1.5 is cut to 0.8 and returned as -0.8.
            const V up = hn::Neg(StdMin(hn::Neg(q) * dt, StdMin(StdMax(zero, Load(t.fullWater) - w),
                                                                StdMax(zero, Load(t.wetEquilibrium) - w))));
            const V moved = hn::IfThenElse(hn::Gt(q, zero), down, hn::IfThenElse(hn::Lt(q, zero), up, zero));
            out = hn::IfThenElse(MaskOf(fast), moved, out);
        }
        if (const unsigned rest = lanes & ~fast)
            out = TableTransfer(s, out, rest);
        return out;
    }

    // Free drainage from the bottom layer, or the link to a water table.
    HWY_INLINE void Drainage(State<N>& s, M active)
    {
        const D d;
        const V zero = hn::Zero(d);
        constexpr std::size_t k = N - 1;
        const LayerLanes& c = b.layer[k];
        const V w = s.water[k];
        const V se0 = Saturation(c, w);
        const M drains = hn::Gt(se0, hn::Set(d, 1e-12));
        // Below gives the power one less than the exponent, Se^(eta - 1).
        const V z = Load(b.drainageIncrease) * power.Below(se0);
        const M series = hn::And(hn::Gt(Load(b.seriesDrainage), zero), hn::Lt(z, hn::Set(d, kSeriesReach)));
        const V drained =
            DrainageSeriesOf(hn::Neg(se0), z, b.drainageBinomial, Load(c.poreSpan), Load(c.thickness));
        V out = StdMin(StdMax(drained, zero), StdMax(zero, w - Load(c.residualWater)));
        const unsigned tables = b.tableLanes & Bits(active);
        // Lanes with a table are left out, since the link's value replaces their free drainage
        // anyway.
        if (const unsigned other = Bits(hn::AndNot(series, hn::And(drains, active))) & ~tables) [[unlikely]]
            out = DrainageRare(w, out, other);
        // Has to come before the table step: a layer too dry to drain can still be lifted into,
        // and zeroing afterwards would lose that water.
        out = hn::IfThenElse(drains, out, zero);
        if (tables) [[unlikely]]
            out = TableOut(s, out, tables);
        // Not a test for positive, as water lifted from a table makes out negative.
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

    // Roots below layer 2 (roots in every layer): each layer's uptake, its
    // suction carried where it took any.
    HWY_INLINE void DeepUptake(State<N>& s, M active)
    {
        const D d;
        const V zero = hn::Zero(d);
        // Layers are counted from zero, so i = 0 is the third one. deepRoots may be at most N - 2,
        // or k would run past the state's arrays: 3 for five layers.
        for (std::size_t i = 0; i < static_cast<std::size_t>(b.deepRoots); ++i) {
            const std::size_t k = i + 2;
            const V w = s.water[k];
            const V u = StdMin(Load(b.deepRate[i]), StdMax(zero, w - Load(b.deepLimit[i])));
            const M took = hn::And(hn::Ne(u, zero), active);
            if (!hn::AllFalse(d, took)) {
                const V left = w - u;
                s.water[k] = hn::IfThenElse(took, left, w);
                s.suction[k] =
                    hn::IfThenElse(took, Carry(k, s.suction[k], left, hn::Neg(u), took), s.suction[k]);
            }
            s.deepUptake[i] = s.deepUptake[i] + u;
        }
    }

    // The order matters: water enters, evaporates and is taken up by roots, then the suctions are
    // brought up to date, because Interface and Drainage read water and suction as a matching
    // pair.
    HWY_INLINE void Step(State<N>& s, M active)
    {
        const D d;
        const V zero = hn::Zero(d);
        const LayerLanes& top = b.layer[0];
        s.waiting = s.waiting + Load(b.arriving);
        // The least of what waits, what the surface lets in and the room in the top layer. With 5
        // waiting, an entry of 3 and room for 2, 2 enters and 3 waits for the next sub-step.
        const V entering =
            StdMin(StdMin(s.waiting, Load(b.entry)), StdMax(zero, Load(top.fullWater) - s.water[0]));
        s.water[0] = s.water[0] + entering;
        s.waiting = s.waiting - entering;
        const V e = StdMin(Load(b.evaporation), StdMax(zero, s.water[0] - Load(top.residualWater)));
        s.water[0] = s.water[0] - e;
        s.infiltration = s.infiltration + entering;
        s.soilEvap = s.soilEvap + e;
        // Roots come after evaporation and find only what it left above their limit.
        const V taken0 = StdMin(Load(b.uptakeRate[0]), StdMax(zero, s.water[0] - Load(b.limitWater[0])));
        s.water[0] = s.water[0] - taken0;
        s.uptake[0] = s.uptake[0] + taken0;
        if constexpr (N > 1) {
            const V taken1 = StdMin(Load(b.uptakeRate[1]), StdMax(zero, s.water[1] - Load(b.limitWater[1])));
            s.water[1] = s.water[1] - taken1;
            s.uptake[1] = s.uptake[1] + taken1;
            if constexpr (N > 2)
                DeepUptake(s, active);
            // One carry for all three changes of the top layer: 2 entering, 0.5 evaporated and 0.3
            // taken up make a single step of 1.2. The order of the subtractions fixes the
            // rounding, which has to match the scalar loop.
            s.suction[0] = Carry(0, s.suction[0], s.water[0], (entering - e) - taken0, active);
            s.suction[1] = Carry(1, s.suction[1], s.water[1], hn::Neg(taken1), active);
            // From the top down, so water received from above can move on through the next
            // interface in the same sub-step.
            for (std::size_t k = 0; k + 1 < N; ++k)
                Interface(s, k, active);
        }
        Drainage(s, active);
    }

    SoilBatch& b;
    const Power& power;
    std::size_t tableInterval[kMaxLanes]; // where each lane's link was read last
    // The piece each lane's suction lies on, by layer and lane: water contents from low up to but
    // not including high.
    HWY_ALIGN double low[N][kMaxLanes];
    HWY_ALIGN double high[N][kMaxLanes];
    // Change of the suction's logarithm per unit of water depth within the piece.
    HWY_ALIGN double rate[N][kMaxLanes];
};

// Turns the layer count into a template argument, so the loops over layers have a fixed length.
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
    // Meant for five layers; batch.layers must lie between 1 and 5, because any other count would
    // also run as five.
    default:
        return DayLoop<5, Power>(batch, power).Run();
    }
}

void BatchDay(SoilBatch& batch)
{
    // The generic lambda is compiled for each of the three kinds of power, which with five layer
    // counts makes 15 loops per target. Both choices are made once a day, outside the sub-steps.
    WithPowers(batch, [&](const auto& power) { DayOfLayers(batch, power); });
}

} // namespace quilvan::batched::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quilvan::batched {

// Builds the table of the BatchDay versions, one per target, so it has to stand in the part
// compiled once, after all of them.
HWY_EXPORT(BatchDay);

// The batch needs its step counts, layer values and starting water set beforehand; the water is
// updated in place.
void SoilWaterBatchDay(SoilBatch& batch)
{
    HWY_DYNAMIC_DISPATCH(BatchDay)(batch);
}

} // namespace quilvan::batched
#endif
