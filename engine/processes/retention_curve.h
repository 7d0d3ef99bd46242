#pragma once

// Retention curve: a layer's suction from its water content, log-linear between the points of its table,
// or the Brooks-Corey curve where the table has too few.
// Units: water content as a volume fraction, suction in cm of water.
// After Brooks and Corey (1964) and Rawls et al. (1982); the engine model's section 1.3.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace quilvan {

// Suction is held in cm of water and is never negative; the cap keeps the
// dry end finite.
inline constexpr double kMaxSuction = 1e7;

// 2^(j/64), each correctly rounded.
inline constexpr std::array<double, 64> kExp2Sixtyfourths{
    0x1.0000000000000p+0, 0x1.02c9a3e778061p+0, 0x1.059b0d3158574p+0, 0x1.0874518759bc8p+0,
    0x1.0b5586cf9890fp+0, 0x1.0e3ec32d3d1a2p+0, 0x1.11301d0125b51p+0, 0x1.1429aaea92de0p+0,
    0x1.172b83c7d517bp+0, 0x1.1a35beb6fcb75p+0, 0x1.1d4873168b9aap+0, 0x1.2063b88628cd6p+0,
    0x1.2387a6e756238p+0, 0x1.26b4565e27cddp+0, 0x1.29e9df51fdee1p+0, 0x1.2d285a6e4030bp+0,
    0x1.306fe0a31b715p+0, 0x1.33c08b26416ffp+0, 0x1.371a7373aa9cbp+0, 0x1.3a7db34e59ff7p+0,
    0x1.3dea64c123422p+0, 0x1.4160a21f72e2ap+0, 0x1.44e086061892dp+0, 0x1.486a2b5c13cd0p+0,
    0x1.4bfdad5362a27p+0, 0x1.4f9b2769d2ca7p+0, 0x1.5342b569d4f82p+0, 0x1.56f4736b527dap+0,
    0x1.5ab07dd485429p+0, 0x1.5e76f15ad2148p+0, 0x1.6247eb03a5585p+0, 0x1.6623882552225p+0,
    0x1.6a09e667f3bcdp+0, 0x1.6dfb23c651a2fp+0, 0x1.71f75e8ec5f74p+0, 0x1.75feb564267c9p+0,
    0x1.7a11473eb0187p+0, 0x1.7e2f336cf4e62p+0, 0x1.82589994cce13p+0, 0x1.868d99b4492edp+0,
    0x1.8ace5422aa0dbp+0, 0x1.8f1ae99157736p+0, 0x1.93737b0cdc5e5p+0, 0x1.97d829fde4e50p+0,
    0x1.9c49182a3f090p+0, 0x1.a0c667b5de565p+0, 0x1.a5503b23e255dp+0, 0x1.a9e6b5579fdbfp+0,
    0x1.ae89f995ad3adp+0, 0x1.b33a2b84f15fbp+0, 0x1.b7f76f2fb5e47p+0, 0x1.bcc1e904bc1d2p+0,
    0x1.c199bdd85529cp+0, 0x1.c67f12e57d14bp+0, 0x1.cb720dcef9069p+0, 0x1.d072d4a07897cp+0,
    0x1.d5818dcfba487p+0, 0x1.da9e603db3285p+0, 0x1.dfc97337b9b5fp+0, 0x1.e502ee78b3ff6p+0,
    0x1.ea4afa2a490dap+0, 0x1.efa1bee615a27p+0, 0x1.f50765b6e4540p+0, 0x1.fa7c1819e90d8p+0};

// e^y for y in [-700, 700], within about one unit in the last place of the
// exact value, at a third of the library's instructions and without its
// call: the soil loop takes one for nearly every suction it asks for.
// y = (k + r') ln2 / 64 with |r'| <= 1/2; e^r by a degree-5 polynomial
// whose truncation error is below 4e-17 relative; e^0 is exactly 1.
inline double CurveExp(double y)
{
    constexpr double kShift = 0x1.8p52; // adding it rounds to a whole number
    constexpr double kPerStep = 64 / 0.69314718055994530942;
    // ln2 / 64 in two parts, the first short enough that k times it is exact.
    constexpr double kStepHigh = 0x1.62e42fef00000p-1 / 64;
    constexpr double kStepLow = 0x1.473de6af278edp-34 / 64;
    const double shifted = y * kPerStep + kShift;
    const std::uint64_t k = std::bit_cast<std::uint64_t>(shifted);
    const double steps = shifted - kShift;
    const double r = (y - steps * kStepHigh) - steps * kStepLow;
    const double r2 = r * r;
    const double q = r + r2 * ((0.5 + r * (1.0 / 6)) + r2 * (1.0 / 24 + r * (1.0 / 120)));
    const double t = kExp2Sixtyfourths[k & 63];
    // The whole powers of two go straight into the exponent bits.
    const double scale = std::bit_cast<double>(((k >> 6) + 1023) << 52);
    return (t + t * q) * scale;
}

struct RetentionPoint {
    double theta = 0;   // volumetric water content
    double suction = 0; // cm of water, >= 0
};

// A measured pair as the data set gives it; either side may be missing.
struct RetentionPair {
    std::optional<double> theta;
    std::optional<double> potential; // cm of water, either sign
};

// The table after cleaning: usable points sorted by water content with
// suction non-increasing, and what the cleaning had to do.
struct CleanedRetentionTable {
    std::vector<RetentionPoint> points;
    int dropped = 0;           // pairs missing a side or with theta outside [0, 1]
    int duplicates = 0;        // later pairs of an equal theta
    bool mixedSigns = false;   // both positive and negative potentials given
    bool madeMonotone = false; // the running minimum changed a suction
};

CleanedRetentionTable CleanRetentionTable(const std::vector<RetentionPair>& pairs);

// Suction as a function of water content for one layer: the cleaned table
// interpolated in ln s, or, with fewer than two points, the Brooks-Corey
// curve with h_b = 20 cm and lambda = 0.25. Non-increasing in theta, 0 from
// the porosity up.
class RetentionCurve {
public:
    RetentionCurve() = default;
    RetentionCurve(std::vector<RetentionPoint> points, double porosity, double residualWater);

    bool UsesDefaultCurve() const { return m_count < 2; }
    double Suction(double theta) const;

    // The piece of the curve that holds theta where ln s is linear in theta
    // (a segment of the table below the porosity with no end at s = 0, or
    // below the table its extension up to the cap, the cap itself, or
    // from the porosity up, where s = 0):
    // s(theta + dt) = s(theta) e^(slope dt) while theta + dt stays in
    // [low, high). Elsewhere an empty piece (low > high).
    struct Piece {
        double low = 1;
        double high = 0;
        double slope = 0;
    };
    Piece PieceAt(double theta) const;
    // The smallest water content whose suction is at most the given one,
    // by 60 bisection steps on [0, porosity].
    double WaterContentAt(double suction) const;

private:
    double DefaultSuction(double theta) const;
    double SuctionOutsideTable(double theta) const;
    std::size_t SegmentOf(double theta) const;

    // The table lives in fixed arrays: the soil loop asks for suctions
    // hundreds of thousands of times a year.
    static constexpr std::size_t kMaxPoints = 9;
    double m_porosity = 0.45;
    double m_residual = 0;
    std::size_t m_count = 0;
    std::array<double, kMaxPoints> m_theta{};
    std::array<double, kMaxPoints> m_suction{};
    std::array<double, kMaxPoints> m_lnSlope{}; // per segment: d(ln s)/d(theta)
    std::array<bool, kMaxPoints> m_linear{};    // per segment: an end has s = 0
    // The last point or the porosity, whichever is lower; 0 without a table,
    // so that no water content falls in [m_theta[0], m_tableEnd).
    double m_tableEnd = 0;
    bool m_extendBelow = false;
};

[[gnu::always_inline]] inline std::size_t RetentionCurve::SegmentOf(double theta) const
{
    // The count of inner points at or below theta, written out so that it
    // compiles to seven compares without branches.
    static_assert(kMaxPoints == 9);
    return std::size_t(theta >= m_theta[1]) + std::size_t(theta >= m_theta[2]) +
           std::size_t(theta >= m_theta[3]) + std::size_t(theta >= m_theta[4]) +
           std::size_t(theta >= m_theta[5]) + std::size_t(theta >= m_theta[6]) +
           std::size_t(theta >= m_theta[7]);
}

[[gnu::always_inline]] inline double RetentionCurve::Suction(double theta) const
{
    // Inside the table, below the porosity: nearly every call.
    if (theta >= m_theta[0] && theta < m_tableEnd) {
        const std::size_t k = SegmentOf(theta);
        if (m_linear[k])
            return m_suction[k] +
                   (m_suction[k + 1] - m_suction[k]) * (theta - m_theta[k]) / (m_theta[k + 1] - m_theta[k]);
        // Scaling the segment's start keeps table points and flat stretches exact.
        const double y = m_lnSlope[k] * (theta - m_theta[k]);
        return m_suction[k] * (y >= -700 ? CurveExp(y) : std::exp(y));
    }
    return SuctionOutsideTable(theta);
}

} // namespace quilvan
