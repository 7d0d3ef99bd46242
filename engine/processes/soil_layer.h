#pragma once

// Soil layer: relative saturation and unsaturated conductivity K = Ks Se^eta, and the constants of a layer
// that the soil water loop reads.
// Units: water in cm, conductivity in cm d-1, suction in cm of water.
// After Brooks and Corey (1964) and Campbell (1974); the engine model's section 1.3.

#include "processes/model_types.h"
#include "processes/retention_curve.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace quilvan {

// One layer's constants as the daily steps use them, with the retention
// curve it owns in the input.
struct Layer {
    double thickness;
    double porosity;
    double residual; // theta_r
    double satConductivity;
    double exponent;      // eta
    int wholeExponent;    // eta when it is a whole number 1..64, else 0
    double poreSpan;      // phi - theta_r
    double perThickness;  // 1 / d, so the loop multiplies instead of dividing
    double perPoreSpan;   // 1 / (phi - theta_r)
    double fullWater;     // phi d
    double residualWater; // theta_r d
    const RetentionCurve* retention;
    double fieldCapacity;
    double fieldCapacitySuction;      // s_fc
    std::array<double, 2> limitWater; // theta_lim d in summer and in winter

    // The soil loop asks for the suction of a layer at the water it was just
    // left with more often than at any other; the last answer is kept. The
    // curve is a pure function, so this changes no result.
    mutable double cachedWater = std::numeric_limits<double>::quiet_NaN();
    mutable double cachedSuction = 0;

    // Inlined by force: the soil loop calls it at every transfer.
    [[gnu::always_inline]] double Suction(double water) const
    {
        if (water != cachedWater) {
            cachedWater = water;
            cachedSuction = retention->Suction(water * perThickness);
        }
        return cachedSuction;
    }
    // The same for the piece of the curve that holds a water content: a
    // day mostly starts in the piece the day before ended in. The pieces
    // part the curve, so the kept one is the curve's answer wherever it
    // holds theta.
    mutable RetentionCurve::Piece cachedPiece{};
    RetentionCurve::Piece PieceAt(double theta) const
    {
        if (!(theta >= cachedPiece.low && theta < cachedPiece.high))
            cachedPiece = retention->PieceAt(theta);
        return cachedPiece;
    }
    double Conductivity(double water) const;
    // Se = (theta - theta_r) / (phi - theta_r), within [0, 1].
    double Saturation(double water) const
    {
        return std::clamp((water * perThickness - residual) * perPoreSpan, 0.0, 1.0);
    }
};

// x^n for a whole n >= 1 by repeated squaring: within a few units in the
// last place of pow, at a fraction of its cost. T is a double or a vector of
// them; result starts at 1.
template <class T> T WholePower(T x, int n, T result)
{
    for (;;) {
        if (n & 1)
            result *= x;
        n >>= 1;
        if (!n)
            return result;
        x *= x;
    }
}

inline double WholePower(double x, int n)
{
    return WholePower(x, n, 1.0);
}

// The same products as WholePower(x, N), written out when compiling (for a
// double or a vector of them).
template <int N, class T> T FixedWholePower(T x, T result)
{
    static_assert(N >= 1);
    if constexpr (N & 1)
        result *= x;
    if constexpr ((N >> 1) == 0)
        return result;
    else
        return FixedWholePower<(N >> 1)>(x * x, result);
}

template <int N> double FixedWholePower(double x)
{
    return FixedWholePower<N>(x, 1.0);
}

// The layers of the input, which must outlive them (they point to its curves).
std::vector<Layer> MakeLayers(const ModelParameters& p);

} // namespace quilvan
