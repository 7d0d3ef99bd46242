// Water table: the column of soil between the bottom layer's centre and the table, solved for its steady
// flux. Units: suctions and heights in cm of water, conductivities and fluxes in cm d-1 (positive down).
// After Gardner (1958): gap = integral from 0 to s of ds' / (1 - q / (f K(s'))); the engine model's
// section 6.3.

#include "processes/water_table_column.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quilvan {

namespace {

constexpr std::size_t kNodes = kColumnNodes;
constexpr std::size_t kPoints = 2 * kNodes - 1; // nodes and midpoints, interleaved
constexpr int kSolverSteps = 100;
// ln of 1 - q / (f K) below which q is f K to a part in 1e9: there the
// downward flux is not solved for.
constexpr double kNearlyFree = -20.7;
// ln of the smallest -q a rise is looked for at.
constexpr double kLowestLogFlux = -700;
// The column's flux stops changing once the drier soil beyond could add no
// more than this fraction of the gap to the column's height.
constexpr double kTailFraction = 1e-9;

// Gauss-Legendre with four points on [0, 1].
constexpr std::array<double, 4> kGaussAt{0.5 - 0.5 * 0.8611363115940526, 0.5 - 0.5 * 0.3399810435848563,
                                         0.5 + 0.5 * 0.3399810435848563, 0.5 + 0.5 * 0.8611363115940526};
constexpr std::array<double, 4> kGaussWeight{0.5 * 0.3478548451374538, 0.5 * 0.6521451548625461,
                                             0.5 * 0.6521451548625461, 0.5 * 0.3478548451374538};

struct Height {
    double value; // cm
    double slope; // d(value)/db, b as in Column::Sum
};

// The column's integrand at every point with its Simpson weight in ln s.
struct Column {
    std::array<double, kPoints> k{};
    std::array<double, kPoints> weight{};        // both neighbours' shares
    std::array<double, kNodes> leftWeight{};     // a node's share of the interval below it alone
    std::array<double, kPoints + 1> wetWeight{}; // sums of the weights of the points with K > 0
    std::array<double, kPoints + 1> tail{};      // sums of weight K from each point on

    explicit Column(const ColumnGrid& g)
    {
        for (std::size_t i = 0; i < kNodes; ++i) {
            k[2 * i] = g.k[i];
            const double below = i > 0 ? g.width[i - 1] : 0.0;
            const double above = i + 1 < kNodes ? g.width[i] : 0.0;
            weight[2 * i] = g.s[i] * (below + above) / 6;
            leftWeight[i] = g.s[i] * below / 6;
            if (i + 1 < kNodes) {
                k[2 * i + 1] = g.midK[i];
                weight[2 * i + 1] = 4 * g.width[i] * g.midS[i] / 6;
            }
        }
        // The column below the first node, at its K.
        weight[0] += g.s[0];
        leftWeight[0] = g.s[0];
        for (std::size_t p = 0; p < kPoints; ++p)
            wetWeight[p + 1] = wetWeight[p] + (k[p] > 0 ? weight[p] : 0.0);
        for (std::size_t p = kPoints; p-- > 0;)
            tail[p] = tail[p + 1] + weight[p] * k[p];
    }

    // The sum over points 0..end-1 of weight K / ((K - a) + b) and its
    // derivative in b: 1 / (1 - q / K) with q = a - b, written so that a
    // point where K equals a gives exactly 1 / b.
    Height Sum(std::size_t end, double a, double b) const
    {
        // Two lanes at a time (an SSE2 register on any x86-64), twice over,
        // so that four divisions are in flight.
        using Lanes = double __attribute__((vector_size(16)));
        const Lanes shift{b - a, b - a};
        const Lanes one{1, 1};
        Lanes v0{0, 0}, v1{0, 0}, d0{0, 0}, d1{0, 0};
        std::size_t p = 0;
        for (; p + 4 <= end; p += 4) {
            Lanes k0, k1, w0, w1;
            std::memcpy(&k0, &k[p], sizeof k0);
            std::memcpy(&k1, &k[p + 2], sizeof k1);
            std::memcpy(&w0, &weight[p], sizeof w0);
            std::memcpy(&w1, &weight[p + 2], sizeof w1);
            const Lanes r0 = one / (k0 + shift);
            const Lanes r1 = one / (k1 + shift);
            const Lanes g0 = w0 * k0 * r0;
            const Lanes g1 = w1 * k1 * r1;
            v0 += g0;
            v1 += g1;
            d0 -= g0 * r0;
            d1 -= g1 * r1;
        }
        double value = (v0[0] + v0[1]) + (v1[0] + v1[1]);
        double slope = (d0[0] + d0[1]) + (d1[0] + d1[1]);
        for (; p < end; ++p) {
            const double r = 1 / ((k[p] - a) + b);
            const double g = weight[p] * k[p] * r;
            value += g;
            slope -= g * r;
        }
        return {value, slope};
    }
};

// Solves height(v) = target for a height that decreases in v, between low
// (height at least the target) and high (at most), from start: Newton's
// steps on ln height, close to linear in v both where 1 - q / K is small
// (the height grows as its log) and where it is not, kept in the bracket by
// bisection. Gives v and the height with its slope in v at the last step.
struct Solution {
    double v;
    Height height;
};
template <class Evaluate>
Solution SolveDecreasing(const Evaluate& height, double low, double high, double start, double target)
{
    const double lnTarget = std::log(target);
    double v = std::clamp(start, low, high);
    Height h{};
    for (int step = 0; step < kSolverSteps; ++step) {
        h = height(v);
        if (h.value == target)
            break;
        if (h.value > target)
            low = v;
        else
            high = v;
        double next = v - (std::log(h.value) - lnTarget) * h.value / h.slope;
        if (!(next > low && next < high))
            next = 0.5 * (low + high);
        const double tolerance = 1e-10 * std::max(1.0, std::fabs(next));
        const bool done = std::fabs(next - v) <= tolerance || high - low <= tolerance;
        v = next;
        if (done)
            break;
    }
    return {v, h};
}

// The last interval of a downward column, [s_i, s_j], where 1 / (1 - q / K)
// grows without bound as q nears K_j: K taken as the power law through the
// interval's ends, the integral in a form that holds the singularity. e is
// 1 - q / K_j; gives the value and its derivative in e.
Height LastInterval(const ColumnGrid& g, std::size_t j, double e, double v)
{
    const std::size_t i = j - 1;
    const double h = g.width[i];
    const double sj = g.s[j];
    const double ratio = g.k[j] / g.k[i]; // (s_i / s_j)^p
    const double p = -std::log(ratio) / h;
    if (!(p * h > 1e-12)) {
        // K the same at both ends: 1 / e all along.
        const double span = sj - g.s[i];
        return {span / e, -span / (e * e)};
    }
    if (e < std::min(0.5, p * h)) {
        // With D = 1 - (1 - e)(s / s_j)^p and a = 1 - e, ds / D is
        // (s_j / p) a^(-1/p) (1 - D)^(1/p - 1) dD / D: the integral is
        // (s_j / p) a^(-1/p) [ln(D_h / e) - C], C the integral from e to D_h
        // of (1 - (1 - y)^(1/p - 1)) / y dy, smooth.
        const double a = 1 - e;
        const double power = 1 / p - 1;
        const double dh = 1 - a * ratio;
        const auto phi = [&](double y) { return -std::expm1(power * std::log1p(-y)) / y; };
        double c = 0;
        for (std::size_t k = 0; k < 4; ++k)
            c += kGaussWeight[k] * phi(e + (dh - e) * kGaussAt[k]);
        c *= dh - e;
        const double scale = std::exp(-std::log1p(-e) / p); // a^(-1/p)
        const double bracket = std::log(dh) - v - c;
        const double bracketSlope = ratio / dh - 1 / e - phi(dh) * ratio + phi(e);
        return {sj / p * scale * bracket, sj / p * (scale / (p * a) * bracket + scale * bracketSlope)};
    }
    // Far from the singularity: Gauss' rule in ln s.
    Height last{0, 0};
    for (std::size_t k = 0; k < 4; ++k) {
        const double x = h * kGaussAt[k];
        const double t = std::exp(-p * x);
        const double d = -std::expm1(-p * x) + e * t;
        const double weight = kGaussWeight[k] * h * sj * std::exp(-x);
        last.value += weight / d;
        last.slope -= weight * t / (d * d);
    }
    return last;
}

} // namespace

void SolveColumn(const ColumnGrid& g, double gap, std::array<double, kColumnNodes>& flux,
                 std::array<double, kColumnNodes>& slope)
{
    const Column column(g);
    // K below the first node is taken as at it: the column is s / e high.
    {
        const double e = g.s[0] / gap;
        flux[0] = g.k[0] * (1 - e);
        slope[0] = -g.k[0] / gap;
    }
    double lastDown = -1e-3; // where the next downward solve starts
    double beforeDown = lastDown;
    for (std::size_t j = 1; j < kNodes; ++j) {
        const double s = g.s[j];
        const double kj = g.k[j];
        if (s < gap) {
            if (!(kj > 0)) {
                flux[j] = slope[j] = 0;
                continue;
            }
            // q = K_j (1 - e): Simpson's rule up to node j - 1, then the last interval.
            const auto height = [&](double v) {
                const double e = std::exp(v);
                const double b = e * kj;
                Height sum = column.Sum(2 * (j - 1), kj, b);
                const double r = 1 / ((g.k[j - 1] - kj) + b);
                const double node = column.leftWeight[j - 1] * g.k[j - 1] * r;
                sum.value += node;
                sum.slope -= node * r;
                const Height last = LastInterval(g, j, e, v);
                // In v: d/dv = e d/de, d/de = K_j d/db.
                return Height{sum.value + last.value, e * (kj * sum.slope + last.slope)};
            };
            const Height nearlyFree = height(kNearlyFree);
            if (nearlyFree.value <= gap) {
                // Within a part in 1e9 of free drainage at unit gradient.
                const double e = std::exp(kNearlyFree);
                flux[j] = kj * (1 - e);
                slope[j] = kj / nearlyFree.slope;
                continue;
            }
            const double start = lastDown + (lastDown - beforeDown);
            const Solution solved =
                SolveDecreasing(height, kNearlyFree, 0.0, std::min(-1e-6, std::max(start, kNearlyFree)), gap);
            beforeDown = lastDown;
            lastDown = solved.v;
            const double e = std::exp(solved.v);
            flux[j] = kj * (1 - e);
            // dq/ds = -(1 / e) / (dH/dq) with dH/dq = -(dH/de) / K_j.
            const double perV = solved.height.slope;
            slope[j] = perV < 0 && std::isfinite(perV) ? kj / perV : 0.0;
            continue;
        }
        const double wetHeight = column.wetWeight[2 * j] + (kj > 0 ? column.leftWeight[j] : 0.0);
        if (s == gap) {
            flux[j] = 0;
            // dH/dq at q = 0 is the sum of weight / K, infinite where K is 0.
            double perQ = 0;
            for (std::size_t p = 0; p < 2 * j; ++p)
                perQ += column.k[p] > 0 ? column.weight[p] / column.k[p] : INFINITY;
            perQ += kj > 0 ? column.leftWeight[j] / kj : INFINITY;
            slope[j] = kj > 0 && std::isfinite(perQ) ? -1 / perQ : 0.0;
            continue;
        }
        // Capillary rise, q = -b < 0: none where even the wet part of the
        // column is lower than the gap.
        if (!(wetHeight > gap)) {
            std::fill(flux.begin() + static_cast<std::ptrdiff_t>(j), flux.end(), 0.0);
            std::fill(slope.begin() + static_cast<std::ptrdiff_t>(j), slope.end(), 0.0);
            return;
        }
        const auto height = [&](double v) {
            const double b = std::exp(v);
            Height sum = column.Sum(2 * j, 0, b);
            const double r = 1 / (kj + b);
            const double node = column.leftWeight[j] * kj * r;
            sum.value += node;
            sum.slope -= node * r;
            return Height{sum.value, b * sum.slope};
        };
        const double previous = flux[j - 1];
        const double low = previous < 0 ? std::log(-previous) : kLowestLogFlux;
        // The height at b is at most K(0) s / b.
        const double high = std::log(std::max(g.k[0], 1e-300) * s / gap) + 2;
        // From the line through the last two solutions in ln s.
        double start = std::log(std::max(1e-300, (s - gap) / s * g.k[j]));
        if (previous < 0) {
            start = low;
            if (j >= 2 && flux[j - 2] < 0)
                start = low + (low - std::log(-flux[j - 2])) * g.width[j - 1] / g.width[j - 2];
        }
        const Solution solved = SolveDecreasing(height, low, std::max(high, low), start, gap);
        const double b = std::exp(solved.v);
        const double q = std::min(-b, previous);
        flux[j] = q;
        // dq/ds = -g_j / (dH/dq), dH/dq = -(dH/db), g_j = K_j / (K_j + b).
        const double perB = solved.height.slope / b;
        slope[j] = perB < 0 && std::isfinite(perB) ? (kj / (kj + b)) / perB : 0.0;
        // Drier soil beyond conducts too little to raise the column's height.
        if (column.tail[2 * j + 1] / b <= kTailFraction * gap) {
            std::fill(flux.begin() + static_cast<std::ptrdiff_t>(j + 1), flux.end(), q);
            std::fill(slope.begin() + static_cast<std::ptrdiff_t>(j + 1), slope.end(), 0.0);
            return;
        }
    }
}

} // namespace quilvan
