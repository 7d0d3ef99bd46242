// Retention curve: a layer's suction from its water content, log-linear between the points of its table,
// or the Brooks-Corey curve where the table has too few.
// Units: water content as a volume fraction, suction in cm of water.
// After Brooks and Corey (1964) and Rawls et al. (1982); the engine model's section 1.3.

#include "processes/retention_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quilvan {

namespace {

// Brooks-Corey parameters of the fallback curve (loam-like).
constexpr double kBubblingSuction = 20.0;
constexpr double kPoreSizeIndex = 0.25;
constexpr int kBisectionSteps = 60;

} // namespace

CleanedRetentionTable CleanRetentionTable(const std::vector<RetentionPair>& pairs)
{
    CleanedRetentionTable table;
    bool positive = false;
    bool negative = false;
    for (const auto& pair : pairs) {
        if (!pair.theta || !pair.potential || *pair.theta < 0 || *pair.theta > 1) {
            ++table.dropped;
            continue;
        }
        positive = positive || *pair.potential > 0;
        negative = negative || *pair.potential < 0;
        table.points.push_back({*pair.theta, std::fabs(*pair.potential)});
    }
    table.mixedSigns = positive && negative;
    std::stable_sort(table.points.begin(), table.points.end(),
                     [](const RetentionPoint& a, const RetentionPoint& b) { return a.theta < b.theta; });
    // Equal water contents: the stable sort keeps them in given order, and the first one counts.
    const auto end =
        std::unique(table.points.begin(), table.points.end(),
                    [](const RetentionPoint& a, const RetentionPoint& b) { return a.theta == b.theta; });
    table.duplicates = static_cast<int>(table.points.end() - end);
    table.points.erase(end, table.points.end());
    for (std::size_t k = 1; k < table.points.size(); ++k) {
        if (table.points[k].suction > table.points[k - 1].suction) {
            table.points[k].suction = table.points[k - 1].suction;
            table.madeMonotone = true;
        }
    }
    return table;
}

RetentionCurve::RetentionCurve(std::vector<RetentionPoint> points, double porosity, double residualWater)
    : m_porosity(porosity), m_residual(residualWater)
{
    if (points.size() < 2)
        return;
    m_count = std::min(points.size(), kMaxPoints);
    // Beyond the table the water contents are infinite, so the segment search
    // can compare against every slot without a bound check.
    m_theta.fill(std::numeric_limits<double>::infinity());
    for (std::size_t k = 0; k < m_count; ++k) {
        m_theta[k] = points[k].theta;
        m_suction[k] = points[k].suction;
    }
    for (std::size_t k = 0; k + 1 < m_count; ++k) {
        m_linear[k] = m_suction[k] == 0 || m_suction[k + 1] == 0;
        m_lnSlope[k] = m_linear[k] ? 0.0
                                   : (std::log(m_suction[k + 1]) - std::log(m_suction[k])) /
                                         (m_theta[k + 1] - m_theta[k]);
    }
    m_extendBelow = m_suction[0] > m_suction[1] && m_suction[1] > 0;
    m_tableEnd = std::min(m_theta[m_count - 1], m_porosity);
}

double RetentionCurve::DefaultSuction(double theta) const
{
    const double span = m_porosity - m_residual;
    const double se = span > 0 ? std::clamp((theta - m_residual) / span, 0.0, 1.0) : 1.0;
    if (se >= 1)
        return 0;
    if (se <= 0)
        return kMaxSuction;
    // se^(-1/lambda) = se^-4, by two squarings: within two units in the last
    // place of pow, at a fraction of its cost.
    static_assert(kPoreSizeIndex == 0.25);
    const double square = se * se;
    return std::min(kBubblingSuction / (square * square), kMaxSuction);
}

double RetentionCurve::SuctionOutsideTable(double theta) const
{
    if (theta >= m_porosity)
        return 0;
    if (UsesDefaultCurve())
        return DefaultSuction(theta);
    const std::size_t last = m_count - 1;
    if (theta >= m_theta[last]) {
        if (theta == m_theta[last])
            return m_suction[last];
        if (m_theta[last] < m_porosity)
            return m_suction[last] * (m_porosity - theta) / (m_porosity - m_theta[last]);
        return m_suction[last];
    }
    if (!m_extendBelow)
        return std::min(m_suction[0], kMaxSuction);
    return std::min(m_suction[0] * std::exp(m_lnSlope[0] * (theta - m_theta[0])), kMaxSuction);
}

RetentionCurve::Piece RetentionCurve::PieceAt(double theta) const
{
    if (theta >= m_porosity) // saturated: no suction, whatever the curve
        return {m_porosity, std::numeric_limits<double>::infinity(), 0};
    if (theta < m_theta[0] && m_count >= 2) {
        // Below the table: the first segment's line, up to where the cap
        // takes over, or the table's first suction throughout.
        // A first slope that rounds to 0 is flat as well (the cap would be
        // at infinity).
        if (!m_extendBelow || m_suction[0] >= kMaxSuction || !(m_lnSlope[0] < 0))
            return {-std::numeric_limits<double>::infinity(), m_theta[0], 0};
        const double cap = m_theta[0] + (std::log(kMaxSuction) - std::log(m_suction[0])) / m_lnSlope[0];
        if (theta >= cap)
            return {cap, m_theta[0], m_lnSlope[0]};
        return {-std::numeric_limits<double>::infinity(), cap, 0};
    }
    if (!(theta >= m_theta[0] && theta < m_tableEnd))
        return {};
    const std::size_t k = SegmentOf(theta);
    if (m_linear[k])
        return {};
    return {m_theta[k], std::min(m_theta[k + 1], m_tableEnd), m_lnSlope[k]};
}

double RetentionCurve::WaterContentAt(double suction) const
{
    if (Suction(0) <= suction)
        return 0;
    double low = 0;
    double high = m_porosity;
    for (int step = 0; step < kBisectionSteps; ++step) {
        const double middle = 0.5 * (low + high);
        if (Suction(middle) <= suction)
            high = middle;
        else
            low = middle;
    }
    return high;
}

} // namespace quilvan
