#pragma once

// Flow between two layers: Darcy-Buckingham flow over one sub-step, limited by the water and room there
// are and never carried past hydrostatic equilibrium.
// Units: water in cm, conductivity in cm d-1, suction and head in cm of water.
// After Hillel (1998); the engine model's Step 9.3.

// Included by soil_water.cpp alone: the pieces of its loop stay in the one
// translation unit that compiles the loop twice (for any x86-64 and for
// AVX2), so that both inline them alike.

#include "processes/soil_carried_suction.h"
#include "processes/soil_layer.h"

#include <algorithm>

namespace quilvan {

namespace {

constexpr int kBisectionSteps = 60;
constexpr int kFalsePositionSteps = 40;
constexpr double kBracketClosed = 1e-12;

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

} // namespace

} // namespace quilvan
