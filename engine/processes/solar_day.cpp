// The sun's day: declination, inverse distance, sunset angle, extraterrestrial and clear-sky radiation,
// the beam ratio and tilt factor of a slope, and the diffuse fraction.
// Units: angles in radians (degrees where named), radiation in MJ m-2 d-1.
// After FAO-56 eqs 21-25 and 37, Duffie and Beckman (2013) eq. 1.6.2 and Erbs et al. (1982); Step 3.

#include "processes/solar_day.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace quilvan {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;
constexpr int kHourAngleSteps = 288;
constexpr double kMaxBeamRatio = 5.0;

// The hour angle of midpoint k (1-based) of the grid from -ws to ws in steps of h.
double Midpoint(int k, double sunset, double h)
{
    return -sunset + (k - 0.5) * h;
}

// The shape of the run of midpoints first..last of the grid.
RunShape ShapeOfRun(int first, int last, double sunset, double h, double perHalfStep)
{
    const int m = last - first + 1;
    const double middle = 0.5 * (Midpoint(first, sunset, h) + Midpoint(last, sunset, h));
    return {std::sin(0.5 * m * h) * perHalfStep, std::cos(middle), std::sin(middle)};
}

// The sum over the midpoints w_k = -ws + (k - 1/2) h, h = 2 ws / n, k = 1..n,
// of max(0, p + q cos w_k + r sin w_k), in closed form. f = p + R cos(w - phi)
// is positive on one arc of the circle, which meets [-ws, ws] in at most two
// runs of midpoints; over a run the cosines and sines sum as a geometric
// series (the Dirichlet kernel). The midpoints at the ends of a run are
// classified by f itself, so a midpoint next to a root is never counted on
// the wrong side. Within a few units in the last place of the sum taken
// term by term.
double PositiveMidpointSum(double p, double q, double r, const SunTerms& grid)
{
    constexpr int n = kHourAngleSteps;
    // The midpoints are symmetric about noon, so the sign of r does not
    // matter: facing east and facing west give the same bits.
    r = std::fabs(r);
    const double sunset = grid.sunset;
    const double h = grid.step;
    if (!(h > 0))
        return n * std::max(0.0, p + q); // every midpoint at noon
    const auto f = [&](int k) {
        const double w = Midpoint(k, sunset, h);
        return p + q * std::cos(w) + r * std::sin(w);
    };
    // Sum of f over midpoints first..last.
    const auto run = [&](int first, int last) {
        if (first > last)
            return 0.0;
        const int m = last - first + 1;
        const RunShape shape = m == n ? grid.wholeDay : ShapeOfRun(first, last, sunset, h, grid.perHalfStep);
        return m * p + shape.kernel * (q * shape.cosMiddle + r * shape.sinMiddle);
    };
    const double amplitude = std::hypot(q, r);
    if (p >= amplitude)
        return run(1, n);
    if (p <= -amplitude)
        return 0;
    // f > 0 where |w - phi| < delta, phi in [0, pi] as r >= 0. phi places
    // the roots only, and a root near a midpoint is settled by f below, so
    // an arc tangent costing half of atan2 does as well.
    const double phi = q > 0 ? std::atan(r / q) : q < 0 ? kPi - std::atan(r / -q) : kPi / 2;
    const double delta = std::acos(-p / amplitude);
    // The first midpoint after x and the last one before it, by their index.
    const auto firstAfter = [&](double x) {
        return static_cast<int>(std::clamp(std::floor((x + sunset) / h + 0.5) + 1, 0.0, n + 1.0));
    };
    const auto lastBefore = [&](double x) {
        return static_cast<int>(std::clamp(std::ceil((x + sunset) / h + 0.5) - 1, 0.0, n + 1.0));
    };
    // Whether the midpoints on either side of a root x are far enough from
    // it that f cannot give them the wrong sign: on most days the roots'
    // indices are the answer, and the four evaluations of f are spared.
    // Over a narrow arc or its narrow complement, a short step (polar days)
    // or a root within a millionth of a step of a midpoint, f decides.
    const bool wideArcs = h > 1e-3 && delta > 2 * h && delta < kPi - 2 * h;
    const auto clearOfMidpoints = [&](double x) {
        const double u = (x + sunset) / h + 0.5;
        const double fraction = u - std::floor(u);
        return fraction > 1e-6 && fraction < 1 - 1e-6;
    };
    // Moves a run's ends until f says where they are.
    const auto settle = [&](int& first, int& last, bool openBelow, bool openAbove) {
        while (first <= last && f(first) <= 0)
            ++first;
        while (!openBelow && first > 1 && f(first - 1) > 0)
            --first;
        while (last >= first && f(last) <= 0)
            --last;
        while (!openAbove && last < n && f(last + 1) > 0)
            ++last;
    };
    const double low = phi - delta;
    const double high = phi + delta;
    if (high <= kPi) {
        int first = std::max(1, firstAfter(low));
        int last = std::min(n, lastBefore(high));
        if (!(wideArcs && clearOfMidpoints(low) && clearOfMidpoints(high)))
            settle(first, last, false, false);
        return run(first, last);
    }
    // The arc passes w = pi: a run from the morning's start up to high - 2 pi
    // and one from low to the evening's end, unless they meet.
    int morningLast = std::min(n, lastBefore(high - 2 * kPi));
    int eveningFirst = std::max(1, firstAfter(low));
    if (morningLast + 1 >= eveningFirst)
        return run(1, n);
    int morningFirst = 1;
    int eveningLast = n;
    if (!(wideArcs && clearOfMidpoints(low) && clearOfMidpoints(high - 2 * kPi))) {
        settle(morningFirst, morningLast, true, false);
        settle(eveningFirst, eveningLast, false, true);
    }
    if (morningLast + 1 >= eveningFirst)
        return run(morningFirst, eveningLast);
    return run(morningFirst, morningLast) + run(eveningFirst, eveningLast);
}

} // namespace

SolarDay ComputeSolarDay(int dayOfYear, int yearLength, double latitudeDegrees)
{
    SolarDay day;
    day.latitude = std::clamp(latitudeDegrees, -89.9, 89.9) * kDegree;
    const double yearAngle = 2.0 * kPi * dayOfYear / yearLength;
    day.declination = 0.409 * std::sin(yearAngle - 1.39);
    day.inverseDistance = 1.0 + 0.033 * std::cos(yearAngle);
    day.sunsetAngle = std::acos(std::clamp(-std::tan(day.latitude) * std::tan(day.declination), -1.0, 1.0));
    day.extraterrestrial = (1440.0 / kPi) * kSolarConstant * day.inverseDistance *
                           (day.sunsetAngle * std::sin(day.latitude) * std::sin(day.declination) +
                            std::cos(day.latitude) * std::cos(day.declination) * std::sin(day.sunsetAngle));
    return day;
}

double ClearSkyFraction(double airPressure)
{
    const double elevation =
        std::max(0.0, (293.0 / 0.0065) * (1.0 - std::pow(airPressure / 101.3, 1.0 / 5.26)));
    return 0.75 + 2e-5 * elevation;
}

namespace {

SunTerms SunTermsOf(const SolarDay& day)
{
    SunTerms terms;
    terms.sinDelta = std::sin(day.declination);
    terms.cosDelta = std::cos(day.declination);
    terms.sinPhi = std::sin(day.latitude);
    terms.cosPhi = std::cos(day.latitude);
    terms.sunset = day.sunsetAngle;
    terms.step = 2.0 * day.sunsetAngle / kHourAngleSteps;
    terms.perHalfStep = 1.0 / std::sin(0.5 * terms.step);
    terms.wholeDay = ShapeOfRun(1, kHourAngleSteps, terms.sunset, terms.step, terms.perHalfStep);
    // cos(theta_z) = a + b cos(w)
    terms.horizontal =
        PositiveMidpointSum(terms.sinDelta * terms.sinPhi, terms.cosDelta * terms.cosPhi, 0, terms);
    return terms;
}

SlopeTerms SlopeTermsOf(double slope, double azimuth)
{
    return {std::cos(slope), std::sin(slope), std::cos(azimuth), std::sin(azimuth)};
}

double BeamRatioOf(const SunTerms& sun, const SlopeTerms& slope)
{
    if (sun.horizontal <= 1e-9)
        return 1.0;
    // cos(theta_t) = A + B cos(w) + C sin(w).
    const double tiltA = sun.sinDelta * sun.sinPhi * slope.cosBeta -
                         sun.sinDelta * sun.cosPhi * slope.sinBeta * slope.cosGamma;
    const double tiltB = sun.cosDelta * sun.cosPhi * slope.cosBeta +
                         sun.cosDelta * sun.sinPhi * slope.sinBeta * slope.cosGamma;
    const double tiltC = sun.cosDelta * slope.sinBeta * slope.sinGamma;
    const double tilted = PositiveMidpointSum(tiltA, tiltB, tiltC, sun);
    return std::min(tilted / sun.horizontal, kMaxBeamRatio);
}

} // namespace

double BeamRatio(const SolarDay& day, double slope, double azimuth)
{
    return BeamRatioOf(SunTermsOf(day), SlopeTermsOf(slope, azimuth));
}

double DiffuseFraction(double clearnessIndex, double sunsetAngle)
{
    const double k = clearnessIndex;
    if (sunsetAngle <= 81.4 * kDegree) {
        if (k < 0.715)
            return 1.0 - 0.2727 * k + 2.4495 * k * k - 11.9514 * k * k * k + 9.3879 * k * k * k * k;
        return 0.143;
    }
    if (k < 0.722)
        return 1.0 + 0.2832 * k - 2.5557 * k * k + 0.8448 * k * k * k;
    return 0.175;
}

namespace {

double Tilted(const SolarDay& day, double cosSlope, double beamRatio, double albedo, double globalRadiation)
{
    const double diffuse =
        day.extraterrestrial < 1e-6
            ? 1.0
            : DiffuseFraction(std::clamp(globalRadiation / day.extraterrestrial, 0.0, 1.0), day.sunsetAngle);
    return (1.0 - diffuse) * beamRatio + diffuse * (1.0 + cosSlope) / 2.0 + albedo * (1.0 - cosSlope) / 2.0;
}

} // namespace

double TiltFactor(const SolarDay& day, double slopeDegrees, double aspectDegrees, double albedo,
                  double globalRadiation)
{
    const double slope = slopeDegrees * kDegree;
    if (slope < 1e-6)
        return 1.0;
    const double azimuth = (aspectDegrees - 180.0) * kDegree;
    return Tilted(day, std::cos(slope), BeamRatio(day, slope, azimuth), albedo, globalRadiation);
}

BeamRatioTable::BeamRatioTable(double latitudeDegrees, double slopeDegrees, double aspectDegrees)
    : m_latitude(latitudeDegrees), m_slopeDegrees(slopeDegrees), m_aspect(aspectDegrees),
      m_slope(slopeDegrees * kDegree), m_azimuth((aspectDegrees - 180.0) * kDegree),
      m_slopeTerms(SlopeTermsOf(m_slope, m_azimuth))
{
}

BeamRatioTable::Year& BeamRatioTable::YearOf(int yearLength)
{
    // Each day asks twice, and a run's days are mostly of one year length.
    if (m_lastYear < m_years.size() && m_years[m_lastYear].length == yearLength)
        return m_years[m_lastYear];
    auto year =
        std::find_if(m_years.begin(), m_years.end(), [&](const Year& y) { return y.length == yearLength; });
    if (year == m_years.end())
        year = m_years.insert(m_years.end(), NewYear(yearLength));
    m_lastYear = static_cast<std::size_t>(year - m_years.begin());
    return *year;
}

BeamRatioTable::Year BeamRatioTable::NewYear(int yearLength)
{
    const auto days = static_cast<std::size_t>(yearLength) + 1;
    SolarDay unknown;
    unknown.extraterrestrial = std::numeric_limits<double>::quiet_NaN();
    return Year{yearLength, std::vector<double>(days, std::numeric_limits<double>::quiet_NaN()),
                std::vector<SolarDay>(days, unknown), std::vector<SunTerms>(days)};
}

const SolarDay& BeamRatioTable::Sun(int dayOfYear, int yearLength)
{
    if (dayOfYear < 0 || dayOfYear > yearLength) {
        m_outside = ComputeSolarDay(dayOfYear, yearLength, m_latitude);
        return m_outside;
    }
    SolarDay& sun = YearOf(yearLength).suns[static_cast<std::size_t>(dayOfYear)];
    if (std::isnan(sun.extraterrestrial))
        sun = ComputeSolarDay(dayOfYear, yearLength, m_latitude);
    return sun;
}

double BeamRatioTable::Ratio(const SolarDay& day, int dayOfYear, int yearLength)
{
    if (dayOfYear < 0 || dayOfYear > yearLength)
        return BeamRatio(day, m_slope, m_azimuth);
    Year& year = YearOf(yearLength);
    double& ratio = year.ratios[static_cast<std::size_t>(dayOfYear)];
    if (std::isnan(ratio)) {
        SunTerms& sun = year.terms[static_cast<std::size_t>(dayOfYear)];
        if (std::isnan(sun.horizontal))
            sun = SunTermsOf(day);
        ratio = BeamRatioOf(sun, m_slopeTerms);
    }
    return ratio;
}

double BeamRatioTable::Tilt(const SolarDay& day, int dayOfYear, int yearLength, double albedo,
                            double globalRadiation)
{
    if (m_slope < 1e-6)
        return 1.0;
    return Tilted(day, m_slopeTerms.cosBeta, Ratio(day, dayOfYear, yearLength), albedo, globalRadiation);
}

void BeamRatioTable::SetSlope(double slopeDegrees, double aspectDegrees)
{
    m_slopeDegrees = slopeDegrees;
    m_aspect = aspectDegrees;
    m_slope = slopeDegrees * kDegree;
    m_azimuth = (aspectDegrees - 180.0) * kDegree;
    m_slopeTerms = SlopeTermsOf(m_slope, m_azimuth);
    for (Year& year : m_years)
        std::fill(year.ratios.begin(), year.ratios.end(), std::numeric_limits<double>::quiet_NaN());
}

BeamRatioTable& ThreadBeamRatios(double latitudeDegrees, double slopeDegrees, double aspectDegrees)
{
    thread_local std::optional<BeamRatioTable> table;
    if (table && table->IsFor(latitudeDegrees, slopeDegrees, aspectDegrees))
        return *table;
    // A sweep over slope or aspect keeps the sun's days of its latitude.
    if (table && table->IsFor(latitudeDegrees, table->SlopeDegrees(), table->AspectDegrees()))
        table->SetSlope(slopeDegrees, aspectDegrees);
    else
        table.emplace(latitudeDegrees, slopeDegrees, aspectDegrees);
    return *table;
}

} // namespace quilvan
