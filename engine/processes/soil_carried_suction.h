#pragma once

// Carried suctions: a layer's suction moved along its retention curve by each sub-step's change of water,
// and two layers of an interface handled side by side in the lanes of a vector.
// Units: water in cm, suction in cm of water.
// The engine model's section 1.3, as Step 9 uses it.

// Included by soil_water.cpp alone: the pieces of its loop stay in the one
// translation unit that compiles the loop twice (for any x86-64 and for
// AVX2), so that both inline them alike.

#include "processes/soil_layer.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quilvan {

namespace {

// A layer's suction carried from one water amount to the next. Inside a
// piece of its curve where ln s is linear in the water, a change dW
// multiplies s by e^(rate dW): for |rate dW| up to 1/32 (nearly every step)
// seven terms of its series (within 3e-17), else the curve's exponential,
// without the curve's segment search either way. The curve itself is asked
// at each day's start and on leaving the piece, so the carried value stays
// within about 1e-13 of the curve's. Each layer's piece is held field by
// field, so that two neighbours load as a pair.
struct CarriedPieces {
    std::array<double, 5> low{1, 1, 1, 1, 1}; // as water contents: empty unless low < high
    std::array<double, 5> high{};
    std::array<double, 5> rate{}; // d(ln s)/dW, per cm of water
};

constexpr double kCarriedStep = 1.0 / 32;

// e^y - 1 by seven terms of its series, for |y| up to kCarriedStep (the
// remainder is below 3e-17 of the sum there); T is a double or a vector.
template <class T> T CarriedFactor(T y)
{
    const T y2 = y * y;
    return (y + y2 * (0.5 + y * (1.0 / 6))) +
           (y2 * y2) * ((1.0 / 24 + y * (1.0 / 120)) + y2 * (1.0 / 720 + y * (1.0 / 5040)));
}

void TakePiece(const Layer& layer, CarriedPieces& pieces, std::size_t k, double theta)
{
    const RetentionCurve::Piece piece = layer.PieceAt(theta);
    pieces.low[k] = piece.low;
    pieces.high[k] = piece.high;
    pieces.rate[k] = piece.slope * layer.perThickness;
}

[[gnu::noinline]] double FreshSuction(const Layer& layer, CarriedPieces& pieces, std::size_t k, double theta)
{
    TakePiece(layer, pieces, k, theta);
    return layer.retention->Suction(theta);
}

// The suction at water w, reached from the water w - dw whose suction is s.
[[gnu::always_inline]] inline double CarrySuction(const Layer& layer, CarriedPieces& pieces, std::size_t k,
                                                  double s, double w, double dw)
{
    const double theta = w * layer.perThickness;
    const double y = pieces.rate[k] * dw;
    if (theta >= pieces.low[k] && theta < pieces.high[k]) [[likely]] {
        if (std::fabs(y) <= kCarriedStep) [[likely]]
            return s + s * CarriedFactor(y);
        if (std::fabs(y) <= 700)
            return s * CurveExp(y);
    }
    return FreshSuction(layer, pieces, k, theta);
}

// The two layers of an interface side by side in the two lanes of a
// vector (an SSE2 register on any x86-64): their conductivities and carried
// suctions are taken together, by the same IEEE operations as one at a
// time, so every result is the same to the bit. Lane 0 holds the upper
// layer, lane 1 the lower.
using Lanes = double __attribute__((vector_size(16)));

inline Lanes Both(double upper, double lower)
{
    return Lanes{upper, lower};
}
inline double Upper(Lanes v)
{
    return v[0];
}
inline double Lower(Lanes v)
{
    return v[1];
}
inline Lanes PairAt(const std::array<double, 5>& values, std::size_t k)
{
    Lanes v;
    std::memcpy(&v, &values[k], sizeof v);
    return v;
}

// What the lanes read of an interface's two layers, set once a day.
struct PairConstants {
    Lanes perThickness;
    Lanes residual;
    Lanes perPoreSpan;
    Lanes satConductivity;
};

PairConstants MakePairConstants(const Layer& a, const Layer& b)
{
    return {Both(a.perThickness, b.perThickness), Both(a.residual, b.residual),
            Both(a.perPoreSpan, b.perPoreSpan), Both(a.satConductivity, b.satConductivity)};
}

// Se of both layers, clamped to [0, 1] exactly as std::clamp does
// (std::min(std::max(se, 0), 1), a NaN passing through).
[[gnu::always_inline]] inline Lanes SaturationLanes(const PairConstants& c, Lanes water)
{
    const Lanes zero{0, 0};
    const Lanes one{1, 1};
    const Lanes se = (water * c.perThickness - c.residual) * c.perPoreSpan;
#ifdef __SSE2__
    // maxpd and minpd give their second operand for a NaN, as the
    // comparisons below do, in one instruction each.
    return _mm_min_pd(one, _mm_max_pd(zero, se));
#else
    const Lanes positive = se < zero ? zero : se;
    return one < positive ? one : positive;
#endif
}

// |v| lane by lane: the sign bits cleared.
inline Lanes Magnitude(Lanes v)
{
    using Bits = std::int64_t __attribute__((vector_size(16)));
    constexpr std::int64_t kAllButSign = std::numeric_limits<std::int64_t>::max();
    return reinterpret_cast<Lanes>(reinterpret_cast<Bits>(v) & Bits{kAllButSign, kAllButSign});
}

// Whether a comparison held in both lanes.
template <class Mask> bool InBoth(Mask mask)
{
#ifdef __SSE2__
    return _mm_movemask_pd(reinterpret_cast<__m128d>(mask)) == 3;
#else
    return mask[0] && mask[1];
#endif
}

// The suctions of layers k and k + 1 carried to the water w that a change dw
// leaves (as CarrySuction, lane by lane).
[[gnu::always_inline]] inline Lanes CarryBoth(const Layer& a, const Layer& b, const PairConstants& c,
                                              CarriedPieces& pieces, std::size_t k, Lanes s, Lanes w,
                                              Lanes dw)
{
    const Lanes theta = w * c.perThickness;
    const Lanes y = PairAt(pieces.rate, k) * dw;
    const Lanes size = Magnitude(y);
    const auto fast =
        (theta >= PairAt(pieces.low, k)) & (theta < PairAt(pieces.high, k)) & (size <= kCarriedStep);
    if (InBoth(fast)) [[likely]]
        return s + s * CarriedFactor(y);
    return Both(CarrySuction(a, pieces, k, Upper(s), Upper(w), Upper(dw)),
                CarrySuction(b, pieces, k + 1, Lower(s), Lower(w), Lower(dw)));
}

// The factors of the last carry by the sinks, kept with their exponent: the
// sinks take the same amounts on most sub-steps of a day. Lane by lane the
// suction is s m + s f: m = 1 and f = e^y - 1 by the series (s + s f, as
// CarrySuction), or m = e^y by the curve's exponential and f = 0 (s e^y).
struct KeptFactor {
    Lanes y{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    Lanes multiplier{1, 1};
    Lanes factor{0, 0};
};

// As CarryBoth for the top two layers, the factors taken from `kept` when
// the exponents are the same (they are functions of the exponent alone).
[[gnu::always_inline]] inline Lanes CarryBothKept(const Layer& a, const Layer& b, const PairConstants& c,
                                                  CarriedPieces& pieces, Lanes s, Lanes w, Lanes dw,
                                                  KeptFactor& kept)
{
    const Lanes theta = w * c.perThickness;
    const Lanes y = PairAt(pieces.rate, 0) * dw;
    const auto inPiece = (theta >= PairAt(pieces.low, 0)) & (theta < PairAt(pieces.high, 0));
    if (InBoth(inPiece & (y == kept.y))) [[likely]]
        return s * kept.multiplier + s * kept.factor;
    const Lanes size = Magnitude(y);
    if (InBoth(inPiece & (size <= 700.0))) {
        kept.y = y;
        kept.factor = CarriedFactor(y);
        kept.multiplier = Lanes{1, 1};
        for (int lane = 0; lane < 2; ++lane)
            if (!(size[lane] <= kCarriedStep)) {
                kept.multiplier[lane] = CurveExp(y[lane]);
                kept.factor[lane] = 0;
            }
        return s * kept.multiplier + s * kept.factor;
    }
    return Both(CarrySuction(a, pieces, 0, Upper(s), Upper(w), Upper(dw)),
                CarrySuction(b, pieces, 1, Lower(s), Lower(w), Lower(dw)));
}

} // namespace

} // namespace quilvan
