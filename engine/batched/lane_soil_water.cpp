#include "batched/lane_soil_water.h"

#include <algorithm>

namespace quilvan::batched {

namespace {

constexpr int kBisectionSteps = 60;
constexpr int kFalsePositionSteps = 40;
constexpr double kBracketClosed = 1e-12;

// The largest transfer in [0, m] that does not carry the pair past
// hydrostatic equilibrium (g decreasing, positive at 0, negative at m):
// false position with the Illinois rule, then bisection, as the scalar loop.
template <class Drive> double EquilibriumTransfer(double m, double gLow, double gHigh, const Drive& g)
{
    double low = 0;
    double high = m;
    const double tolerance = kBracketClosed * m;
    int side = 0;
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

} // namespace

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
    const auto g = [&](double x) {
        return -1.0 +
               (curveA.Suction((wa + x) * a.perThickness) - curveB.Suction((wb - x) * b.perThickness)) *
                   perDz;
    };
    const double x = EquilibriumTransfer(m, -1.0 - head, gm, g);
    return {-x, FreshSuction(a, pa, (wa + x) * a.perThickness),
            FreshSuction(b, pb, (wb - x) * b.perThickness)};
}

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

double FreeDrainage(const Layer& layer, const DrainageConstants& c, double water)
{
    const double se0 = layer.Saturation(water);
    if (!(se0 > 1e-12))
        return 0;
    const double eta = layer.exponent;
    double se1;
    if (eta > 1 && layer.wholeExponent > 0) {
        const double z = c.increase * WholePower(se0, layer.wholeExponent - 1);
        if (z < kSeriesReach) {
            const auto b = [&](std::size_t k) { return c.binomial[k]; };
            const double drained = DrainageSeries(-se0, z, b, layer.poreSpan, layer.thickness);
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

} // namespace quilvan::batched
