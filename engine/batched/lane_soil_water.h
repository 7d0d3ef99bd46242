#pragma once

// The soil loop's operations for one run of a batch, on plain doubles: what
// a lane takes where it leaves the common path of the vector loop (a
// suction asked of the curve, a transfer settled at equilibrium, drainage
// by powers). Each makes the same IEEE operations in the same order as the
// scalar loop (processes/soil_water.cpp) does for that run, so a lane's
// result is the scalar run's to the bit; the batched model's tests compare
// them day after day.

#include "processes/soil_drainage.h"
#include "processes/soil_layer.h"

#include <array>
#include <cmath>

namespace quilvan::batched {

// The piece of a layer's curve its suction is carried along (as
// RetentionCurve::Piece, the slope per cm of water): empty unless low < high.
struct CarriedPiece {
    double* low;
    double* high;
    double* rate;
};

// The loop's constants: a carry within a piece takes the series up to this
// size of its exponent, the curve's exponential up to the next.
inline constexpr double kCarriedStep = 1.0 / 32;
inline constexpr double kCarriedExpReach = 700;

// e^y - 1 by seven terms of its series, for |y| up to kCarriedStep.
inline double CarriedFactor(double y)
{
    const double y2 = y * y;
    return (y + y2 * (0.5 + y * (1.0 / 6))) +
           (y2 * y2) * ((1.0 / 24 + y * (1.0 / 120)) + y2 * (1.0 / 720 + y * (1.0 / 5040)));
}

// The suction of the curve at theta, the piece that holds theta taken with it.
double FreshSuction(const Layer& layer, CarriedPiece piece, double theta);

// The suction at water w, reached from the water w - dw whose suction is s.
double CarrySuction(const Layer& layer, CarriedPiece piece, double s, double w, double dw);

// A transfer between two layers and the suctions the layers are left with.
struct LaneTransfer {
    double amount; // down from a into b; negative when the water rises
    double suctionA;
    double suctionB;
};

// The transfer m (cm, down or up) that would carry the pair past
// equilibrium (gm, the driving head it would leave, is negative) cut back
// to equilibrium; head is the pair's head gradient before it.
LaneTransfer SettleTransfer(const Layer& a, const Layer& b, CarriedPiece pa, CarriedPiece pb, double wa,
                            double wb, double m, double head, double gm, bool down, double perDz);

// The water drained from the bottom layer over one sub-step.
double FreeDrainage(const Layer& layer, const DrainageConstants& c, double water);

} // namespace quilvan::batched
