#pragma once

// The transfer between two layers that brings them to hydrostatic
// equilibrium: the root of the pair's driving head over the transfer.
// Units: water in cm, heads in cm of water. The engine model's Step 9.3.

// Shared by the scalar loop (soil_interface_flow.h) and the batched model's
// lanes, which must give its bits.

namespace quilvan {

inline constexpr int kBisectionSteps = 60;
inline constexpr int kFalsePositionSteps = 40;
inline constexpr double kBracketClosed = 1e-12;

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

} // namespace quilvan
