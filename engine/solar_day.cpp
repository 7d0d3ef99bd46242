/*
 * Finds the sun's daily geometry and the factor by which a slope receives more or less radiation
 * than level ground. ComputeSolarDay supplies the angles, BeamRatio sums the direct beam over the
 * daylight hours, and Tilted blends that ratio with sky and ground light. TiltFactor runs this
 * chain afresh, while BeamRatioTable keeps suns and ratios by year length and day for one site,
 * with NaN marking a slot not yet filled.
 */
#include "solar_day.h"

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

} // namespace

SolarDay ComputeSolarDay(int dayOfYear, int yearLength, double latitudeDegrees)
{
    SolarDay day;
    // Stopping short of the poles keeps the tangent of the latitude bounded.
    day.latitude = std::clamp(latitudeDegrees, -89.9, 89.9) * kDegree;
    const double yearAngle = 2.0 * kPi * dayOfYear / yearLength;
    day.declination = 0.409 * std::sin(yearAngle - 1.39);
    day.inverseDistance = 1.0 + 0.033 * std::cos(yearAngle);
    // Outside [-1, 1] acos would give NaN. At latitude 70 with declination -0.409 the argument is
    // about 1.19, clamps to 1 and gives a sunset angle of 0, hence no radiation; a day without
    // sunset gives pi.
    day.sunsetAngle = std::acos(std::clamp(-std::tan(day.latitude) * std::tan(day.declination), -1.0, 1.0));
    day.extraterrestrial = (1440.0 / kPi) * kSolarConstant * day.inverseDistance *
                           (day.sunsetAngle * std::sin(day.latitude) * std::sin(day.declination) +
                            std::cos(day.latitude) * std::cos(day.declination) * std::sin(day.sunsetAngle));
    return day;
}

double ClearSkyFraction(double airPressure)
{
    // Pressure is turned back into height: 90 gives about 1000 m and a fraction of 0.77. Pressures
    // above 101.3 count as height 0.
    const double elevation =
        std::max(0.0, (293.0 / 0.0065) * (1.0 - std::pow(airPressure / 101.3, 1.0 / 5.26)));
    return 0.75 + 2e-5 * elevation;
}

double BeamRatio(const SolarDay& day, double slope, double azimuth)
{
    const double sinDelta = std::sin(day.declination);
    const double cosDelta = std::cos(day.declination);
    const double sinPhi = std::sin(day.latitude);
    const double cosPhi = std::cos(day.latitude);
    const double cosBeta = std::cos(slope);
    const double sinBeta = std::sin(slope);
    const double cosGamma = std::cos(azimuth);
    const double sinGamma = std::sin(azimuth);
    // cos(theta_z) = a + b cos(w); cos(theta_t) = A + B cos(w) + C sin(w).
    const double a = sinDelta * sinPhi;
    const double b = cosDelta * cosPhi;
    const double tiltA = sinDelta * sinPhi * cosBeta - sinDelta * cosPhi * sinBeta * cosGamma;
    const double tiltB = cosDelta * cosPhi * cosBeta + cosDelta * sinPhi * sinBeta * cosGamma;
    const double tiltC = cosDelta * sinBeta * sinGamma;

    // The midpoints lie in pairs +-w; the sines come from one rotation per
    // step rather than 288 calls, and each pair is added together so that
    // facing east and facing west give exactly the same sum.
    const double step = 2.0 * day.sunsetAngle / kHourAngleSteps;
    // Starting half a step from noon puts each sample at a midpoint. The step width is left out of
    // both sums because it cancels in the ratio.
    const double cosStep = std::cos(step);
    const double sinStep = std::sin(step);
    double cosW = std::cos(0.5 * step);
    double sinW = std::sin(0.5 * step);
    double tilted = 0;
    double horizontal = 0;
    for (int k = 0; k < kHourAngleSteps / 2; ++k) {
        const double horizontalPart = std::max(0.0, a + b * cosW);
        horizontal += horizontalPart + horizontalPart;
        const double even = tiltA + tiltB * cosW;
        // Each side of noon is clipped separately, since a slope may be lit in the morning and
        // shaded in the afternoon.
        tilted += std::max(0.0, even + tiltC * sinW) + std::max(0.0, even - tiltC * sinW);
        // The sine update below still needs the old cosine, so the new one waits in nextCos.
        const double nextCos = cosW * cosStep - sinW * sinStep;
        sinW = sinW * cosStep + cosW * sinStep;
        cosW = nextCos;
    }
    // Without sun on level ground the ratio would be 0/0, so 1 is returned. A very low sun can
    // make the quotient huge, hence the cap.
    if (horizontal <= 1e-9)
        return 1.0;
    return std::min(tilted / horizontal, kMaxBeamRatio);
}

double DiffuseFraction(double clearnessIndex, double sunsetAngle)
{
    // The sunset angle selects the curve: a clearness of 0.5 gives 0.569 on short days and 0.608
    // on longer ones.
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

double Tilted(const SolarDay& day, double slope, double beamRatio, double albedo, double globalRadiation)
{
    // With almost no extraterrestrial radiation the clearness index has no usable divisor, so all
    // light counts as diffuse.
    const double diffuse =
        day.extraterrestrial < 1e-6
            ? 1.0
            : DiffuseFraction(std::clamp(globalRadiation / day.extraterrestrial, 0.0, 1.0), day.sunsetAngle);
    const double cosSlope = std::cos(slope);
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
    return Tilted(day, slope, BeamRatio(day, slope, azimuth), albedo, globalRadiation);
}

BeamRatioTable::BeamRatioTable(double latitudeDegrees, double slopeDegrees, double aspectDegrees)
    : m_latitude(latitudeDegrees), m_slopeDegrees(slopeDegrees), m_aspect(aspectDegrees),
      m_slope(slopeDegrees * kDegree), m_azimuth((aspectDegrees - 180.0) * kDegree)
{
}

BeamRatioTable::Year& BeamRatioTable::YearOf(int yearLength)
{
    auto year =
        std::find_if(m_years.begin(), m_years.end(), [&](const Year& y) { return y.length == yearLength; });
    if (year != m_years.end())
        return *year;
    // One extra slot lets days 0 to yearLength index directly.
    const auto days = static_cast<std::size_t>(yearLength) + 1;
    SolarDay unknown;
    unknown.extraterrestrial = std::numeric_limits<double>::quiet_NaN();
    return m_years.emplace_back(Year{yearLength,
                                     std::vector<double>(days, std::numeric_limits<double>::quiet_NaN()),
                                     std::vector<SolarDay>(days, unknown)});
}

const SolarDay& BeamRatioTable::Sun(int dayOfYear, int yearLength)
{
    // Days beyond the table share m_outside, so a reference returned here holds its values only
    // until the next such call.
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
    // The key is the day and year length alone, so the caller must pass the sun of that same day
    // at this table's latitude; a stored ratio ignores the argument.
    double& ratio = YearOf(yearLength).ratios[static_cast<std::size_t>(dayOfYear)];
    if (std::isnan(ratio))
        ratio = BeamRatio(day, m_slope, m_azimuth);
    return ratio;
}

double BeamRatioTable::Tilt(const SolarDay& day, int dayOfYear, int yearLength, double albedo,
                            double globalRadiation)
{
    if (m_slope < 1e-6)
        return 1.0;
    return Tilted(day, m_slope, Ratio(day, dayOfYear, yearLength), albedo, globalRadiation);
}

BeamRatioTable& ThreadBeamRatios(double latitudeDegrees, double slopeDegrees, double aspectDegrees)
{
    // Each thread owns one table, which needs no lock. Asking for another site replaces it, ending
    // references into the old contents.
    thread_local std::optional<BeamRatioTable> table;
    if (!table || !table->IsFor(latitudeDegrees, slopeDegrees, aspectDegrees))
        table.emplace(latitudeDegrees, slopeDegrees, aspectDegrees);
    return *table;
}

} // namespace quilvan
