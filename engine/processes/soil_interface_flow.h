#pragma once

// Flow between two layers: Darcy-Buckingham flow over one sub-step, limited by the water and room there
// are and never carried past hydrostatic equilibrium.
// Units: water in cm, conductivity in cm d-1, suction and head in cm of water.
// After Hillel (1998); the engine model's Step 9.3.

// Included by soil_water.cpp alone: the pieces of its loop stay in the one
// translation unit that compiles the loop twice (for any x86-64 and for
// AVX2), so that both inline them alike.

#include "processes/soil_carried_suction.h"
#include "processes/soil_equilibrium.h"
#include "processes/soil_layer.h"

#include <algorithm>

namespace quilvan {

namespace {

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
