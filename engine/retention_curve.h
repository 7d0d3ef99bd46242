#pragma once

#include <array>
#include <optional>
#include <vector>

namespace quilvan {

// Suction is held in cm of water and is never negative; the cap keeps the
// dry end finite.
inline constexpr double kMaxSuction = 1e7;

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
    // The smallest water content whose suction is at most the given one,
    // by 60 bisection steps on [0, porosity].
    double WaterContentAt(double suction) const;

private:
    double DefaultSuction(double theta) const;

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
    bool m_extendBelow = false;
};

} // namespace quilvan
