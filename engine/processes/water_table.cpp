// Water table: the steady flux between the centre of the bottom layer and a water table below the profile.
// Units: suctions and heights in cm of water, fluxes in cm d-1 (positive down), water in cm.
// After Gardner (1958), steady Darcy-Buckingham flow through the bottom layer's soil; the engine model's
// section 6.3.

#include "processes/water_table.h"

#include "processes/water_table_column.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace quilvan {

namespace {

constexpr std::size_t kNodes = WaterTableLink::kNodes;
static_assert(kNodes == kColumnNodes);
constexpr int kBisectionSteps = 60;
constexpr int kInverseSteps = 100;

// The smallest water content in [0, high] whose suction is at most the
// given one, where high's is, starting from a guess: false position on ln s
// (exact in one step where ln s is linear in theta, as between the points of
// a table) in a bracket found about the guess, with Illinois' rule and
// bisection to finish. Within 1e-10 of ln s.
double WaterContentBelow(const RetentionCurve& curve, double suction, double high, double guess)
{
    if (!(curve.Suction(0) > suction))
        return 0;
    const double target = std::log(suction);
    const auto g = [&](double theta) {
        const double s = curve.Suction(theta);
        return (s > 0 ? std::log(s) : -745.0) - target;
    };
    double low = 0;
    double gLow = 0;
    double gHigh = g(high);
    if (gHigh > -1e-10)
        return high;
    guess = std::clamp(guess, 0.0, high);
    // Down from high in steps that double from the guess's distance, to a
    // water content that is too dry.
    for (double step = std::max(high - guess, 1e-9 * high);; step *= 2) {
        const double x = std::max(0.0, high - step);
        const double gx = g(x);
        if (gx > 0 || x == 0) {
            low = x;
            gLow = gx;
            break;
        }
        if (gx > -1e-10)
            return x;
        high = x;
        gHigh = gx;
    }
    int side = 0;
    for (int step = 0; step < kInverseSteps && high - low > 1e-16; ++step) {
        double x =
            step < kInverseSteps / 2 ? low + (high - low) * (gLow / (gLow - gHigh)) : 0.5 * (low + high);
        if (!(x > low && x < high))
            x = 0.5 * (low + high);
        const double gx = g(x);
        if (gx > 0) {
            low = x;
            gLow = gx;
            if (side == 1)
                gHigh *= 0.5;
            side = 1;
        } else {
            high = x;
            gHigh = gx;
            if (gx > -1e-10)
                break;
            if (side == -1)
                gLow *= 0.5;
            side = -1;
        }
    }
    return high;
}

double Conductivity(const Layer& layer, double factor, double theta)
{
    const double se = std::clamp((theta - layer.residual) * layer.perPoreSpan, 0.0, 1.0);
    return factor * layer.satConductivity * std::pow(se, layer.exponent);
}

// The largest water content whose suction is at least the given one (0
// when even the driest soil holds less), by bisection on [0, porosity].
double DriestWaterContentAbove(const RetentionCurve& curve, double porosity, double suction)
{
    if (!(curve.Suction(0) >= suction))
        return 0;
    double low = 0;
    double high = porosity;
    for (int step = 0; step < kBisectionSteps; ++step) {
        const double middle = 0.5 * (low + high);
        if (curve.Suction(middle) >= suction)
            low = middle;
        else
            high = middle;
    }
    return low;
}

// The suctions where K(theta(s)) turns a corner: the ends of the curve's
// pieces (its table points, and where the cap begins), the residual water
// and the air entry (where the suction drops to 0 at saturation in a step,
// as on the default curve, K is flat up to it).
std::vector<double> Corners(const RetentionCurve& curve, double porosity, double residual)
{
    std::vector<double> corners;
    double theta = 0;
    for (int piece = 0; piece < 16; ++piece) {
        const RetentionCurve::Piece p = curve.PieceAt(theta);
        if (!(p.low <= p.high) || !(p.high > theta) || !(p.high < porosity))
            break;
        theta = p.high;
        corners.push_back(curve.Suction(theta));
    }
    if (residual > 0)
        corners.push_back(curve.Suction(residual));
    corners.push_back(curve.Suction(std::nextafter(porosity, 0.0)));
    return corners;
}

// The suctions the link is tabulated on: from low to high, evenly in ln s
// between the anchors (each stretch at least one interval), the anchors
// themselves among them. corner marks the anchors where K turns a corner.
std::array<double, kNodes> PlaceNodes(double low, double high, double gap, std::vector<double> anchors,
                                      std::array<bool, kNodes>& corner)
{
    anchors.push_back(low);
    anchors.push_back(high);
    anchors.push_back(gap);
    std::erase_if(anchors, [&](double a) { return !(a >= low && a <= high); });
    std::ranges::sort(anchors);
    // Anchors closer than a hundredth of a node spacing are one (the gap stays).
    const double spacing = std::log(high / low) / (kNodes - 1);
    std::vector<double> kept;
    for (double a : anchors)
        if (kept.empty() || std::log(a / kept.back()) > 0.01 * spacing || (a == gap && kept.back() != gap))
            kept.push_back(a);
    if (kept.back() != high) {
        if (kept.back() == gap)
            kept.push_back(high);
        else
            kept.back() = high;
    }
    const std::size_t stretches = kept.size() - 1;
    const auto widthOf = [&](std::size_t i, std::size_t n) {
        return std::log(kept[i + 1] / kept[i]) / static_cast<double>(n);
    };
    std::vector<std::size_t> count(stretches);
    std::size_t given = 0;
    for (std::size_t i = 0; i < stretches; ++i) {
        count[i] = std::max<std::size_t>(1, static_cast<std::size_t>(widthOf(i, 1) / spacing));
        given += count[i];
    }
    // What rounding left over goes to the stretches with the widest
    // intervals; what it gave too many is taken from the narrowest.
    while (given != kNodes - 1) {
        std::size_t pick = stretches;
        for (std::size_t i = 0; i < stretches; ++i) {
            if (given > kNodes - 1 && count[i] > 1 &&
                (pick == stretches || widthOf(i, count[i]) < widthOf(pick, count[pick])))
                pick = i;
            if (given < kNodes - 1 &&
                (pick == stretches || widthOf(i, count[i]) > widthOf(pick, count[pick])))
                pick = i;
        }
        if (given > kNodes - 1) {
            --count[pick];
            --given;
        } else {
            ++count[pick];
            ++given;
        }
    }
    std::array<double, kNodes> s{};
    corner.fill(false);
    std::size_t node = 0;
    for (std::size_t i = 0; i < stretches; ++i) {
        corner[node] = i > 0 && kept[i] != gap;
        const double from = std::log(kept[i]);
        const double to = std::log(kept[i + 1]);
        for (std::size_t k = 0; k < count[i]; ++k, ++node)
            s[node] =
                k == 0
                    ? kept[i]
                    : std::exp(from + (to - from) * static_cast<double>(k) / static_cast<double>(count[i]));
    }
    s[kNodes - 1] = high;
    return s;
}

} // namespace

WaterTableLink::WaterTableLink(const Layer& bottom, double gap, double factor)
    : m_curve(*bottom.retention), m_soil{bottom.porosity, bottom.residual, bottom.satConductivity,
                                         bottom.exponent, bottom.thickness},
      m_gap(gap), m_factor(factor), m_residualWater(bottom.residualWater), m_fullWater(bottom.fullWater)
{
    const RetentionCurve& curve = *bottom.retention;
    m_wetEquilibrium = curve.WaterContentAt(gap) * bottom.thickness;
    m_dryEquilibrium = DriestWaterContentAbove(curve, bottom.porosity, gap) * bottom.thickness;
    m_closed = !(factor > 0);
    if (!m_closed)
        Tabulate(bottom);
}

void WaterTableLink::Tabulate(const Layer& bottom)
{
    // Suctions from 1e-3 cm (or a tenth of a smaller gap) to the driest the
    // curve holds. Among them the gap, so that equilibrium is exact, and the
    // suctions where K turns a corner: a cubic laid across a corner of K
    // overshoots it.
    const RetentionCurve& curve = *bottom.retention;
    const double low = std::min(kLowestSuction, 0.1 * m_gap);
    const double high = std::max(curve.Suction(0), 16 * low);
    std::array<bool, kNodes> corner{};
    ColumnGrid g;
    g.s = PlaceNodes(low, high, m_gap, Corners(curve, bottom.porosity, bottom.residual), corner);
    // K at the nodes and the midpoints, from wet to dry: each water content
    // is below the one before, and the next is guessed on the line through
    // the last two in ln s.
    double theta = bottom.porosity;
    double before = theta;
    double lnBefore = 0;
    double lnLast = 0;
    const auto next = [&](double suction) {
        const double ln = std::log(suction);
        const double guess =
            lnLast > lnBefore ? theta + (theta - before) * (ln - lnLast) / (lnLast - lnBefore) : theta;
        before = theta;
        lnBefore = lnLast;
        theta = WaterContentBelow(curve, suction, theta, guess);
        lnLast = ln;
        return Conductivity(bottom, m_factor, theta);
    };
    for (std::size_t n = 0; n < kNodes; ++n) {
        if (n > 0) {
            g.width[n - 1] = std::log(g.s[n] / g.s[n - 1]);
            g.midS[n - 1] = std::sqrt(g.s[n] * g.s[n - 1]);
            g.midK[n - 1] = next(g.midS[n - 1]);
        }
        g.k[n] = next(g.s[n]);
    }
    std::array<double, kNodes> slope{}; // dq/ds
    SolveColumn(g, m_gap, m_flux, slope);

    // Hermite cubics through the nodes, the slopes limited so that each
    // piece stays monotone (Fritsch and Carlson 1980). Where K turns a
    // corner, q follows it so closely while the table is far below that it
    // turns one too: each side takes the slope of its own side there.
    const auto oneSided = [&](std::size_t at, std::size_t near, std::size_t far) {
        const double x0 = g.s[at], x1 = g.s[near], x2 = g.s[far];
        return m_flux[at] * (2 * x0 - x1 - x2) / ((x0 - x1) * (x0 - x2)) +
               m_flux[near] * (x0 - x2) / ((x1 - x0) * (x1 - x2)) +
               m_flux[far] * (x0 - x1) / ((x2 - x0) * (x2 - x1));
    };
    for (std::size_t i = 0; i + 1 < kNodes; ++i) {
        const double span = g.s[i + 1] - g.s[i];
        const double secant = (m_flux[i + 1] - m_flux[i]) / span;
        double left = slope[i];
        double right = slope[i + 1];
        if (corner[i])
            left = i + 2 < kNodes && !corner[i + 1] ? oneSided(i, i + 1, i + 2) : secant;
        if (corner[i + 1])
            right = i >= 1 && !corner[i] ? oneSided(i + 1, i, i - 1) : secant;
        if (secant == 0) {
            left = right = 0;
        } else {
            double alpha = std::max(left / secant, 0.0);
            double beta = std::max(right / secant, 0.0);
            const double size = alpha * alpha + beta * beta;
            if (size > 9) {
                const double tau = 3 / std::sqrt(size);
                alpha *= tau;
                beta *= tau;
            }
            left = alpha * secant;
            right = beta * secant;
        }
        auto& c = m_cubic[i];
        c[0] = m_flux[i];
        c[1] = left;
        c[2] = (3 * secant - 2 * left - right) / span;
        c[3] = (left + right - 2 * secant) / (span * span);
    }
    m_suction = g.s;
}

bool WaterTableLink::IsFor(const Layer& bottom, double gap, double factor) const
{
    const std::array<double, 5> soil{bottom.porosity, bottom.residual, bottom.satConductivity,
                                     bottom.exponent, bottom.thickness};
    return gap == m_gap && factor == m_factor && soil == m_soil && *bottom.retention == m_curve;
}

double WaterTableGap(const ModelParameters& p)
{
    double depth = 0;
    for (const SoilLayer& layer : p.layers)
        depth += layer.thickness;
    const double centre = depth - 0.5 * p.layers.back().thickness;
    return *p.options.waterTableDepth - centre;
}

const WaterTableLink& ThreadWaterTableLink(const Layer& bottom, double gap, double factor)
{
    thread_local std::optional<WaterTableLink> link;
    if (!link || !link->IsFor(bottom, gap, factor))
        link.emplace(bottom, gap, factor);
    return *link;
}

double WaterTableLink::Reach(double water, double suction) const
{
    const double q = Flux(suction);
    if (q > 0)
        return std::max(0.0, water - std::max(m_residualWater, m_dryEquilibrium));
    if (q < 0)
        return std::max(0.0, std::min(m_fullWater, m_wetEquilibrium) - water);
    return 0;
}

} // namespace quilvan
