/*
 * Serves a single lane where it leaves the vector loop's common path: finding a layer's suction,
 * settling a transfer at equilibrium, draining the bottom layer. A suction is carried along the
 * stored piece of the curve while the water stays within it. Otherwise the curve is read afresh
 * and the stored piece is overwritten through its pointers, so the next carry starts from the
 * piece just found.
 */
#include "batched/lane_soil_water.h"

#include "processes/soil_equilibrium.h"

#include <algorithm>

namespace quilvan::batched {

double FreshSuction(const Layer& layer, CarriedPiece piece, double theta)
{
    const RetentionCurve::Piece found = layer.PieceAt(theta);
    *piece.low = found.low;
    *piece.high = found.high;
    *piece.rate = found.slope * layer.perThickness;
    return layer.retention->Suction(theta);
}

double CarrySuction(const Layer& layer, CarriedPiece piece, double s, double w, double dw)
{
    const double theta = w * layer.perThickness;
    const double y = *piece.rate * dw;
    if (theta >= *piece.low && theta < *piece.high) {
        // With a rate of -20, dw = 0.001 gives y = -0.02 and the series is used; dw = 0.01 gives
        // -0.2, past 1/32, and takes the exponential.
        if (std::fabs(y) <= kCarriedStep)
            return s + s * CarriedFactor(y);
        if (std::fabs(y) <= kCarriedExpReach)
            return s * CurveExp(y);
    }
    return FreshSuction(layer, piece, theta);
}

LaneTransfer SettleTransfer(const Layer& a, const Layer& b, CarriedPiece pa, CarriedPiece pb, double wa,
                            double wb, double m, double head, double gm, bool down, double perDz)
{
    const RetentionCurve& curveA = *a.retention;
    const RetentionCurve& curveB = *b.retention;
    if (down) {
        const auto g = [&](double x) {
            return 1.0 +
                   (curveB.Suction((wb + x) * b.perThickness) - curveA.Suction((wa - x) * a.perThickness)) *
                       perDz;
        };
        const double x = EquilibriumTransfer(m, 1.0 + head, gm, g);
        return {x, FreshSuction(a, pa, (wa - x) * a.perThickness),
                FreshSuction(b, pb, (wb + x) * b.perThickness)};
    }
    // The rising case is the mirror image: gravity's term and the suctions change sign so that x
    // is again a positive amount, and the result gets its minus sign back on return.
    const auto g = [&](double x) {
        return -1.0 +
               (curveA.Suction((wa + x) * a.perThickness) - curveB.Suction((wb - x) * b.perThickness)) *
                   perDz;
    };
    const double x = EquilibriumTransfer(m, -1.0 - head, gm, g);
    return {-x, FreshSuction(a, pa, (wa + x) * a.perThickness),
            FreshSuction(b, pb, (wb - x) * b.perThickness)};
}

namespace {

// Se^(eta - 1) as the scalar loop's powers take it for a whole eta.
struct WholeBelow {
    int whole;
    double Below(double se) const { return WholePower(se, whole - 1); }
};

} // namespace

double FreeDrainage(const Layer& layer, const DrainageConstants& c, double water)
{
    return quilvan::FreeDrainage(layer, c, water, WholeBelow{layer.wholeExponent});
}

} // namespace quilvan::batched
