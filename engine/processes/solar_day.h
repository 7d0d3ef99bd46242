#pragma once

// The sun's day: declination, inverse distance, sunset angle, extraterrestrial and clear-sky radiation,
// the beam ratio and tilt factor of a slope, and the diffuse fraction.
// Units: angles in radians (degrees where named), radiation in MJ m-2 d-1.
// After FAO-56 eqs 21-25 and 37, Duffie and Beckman (2013) eq. 1.6.2 and Erbs et al. (1982); Step 3.

#include <limits>
#include <vector>

namespace quilvan {

inline constexpr double kSolarConstant = 0.0820; // MJ m-2 min-1

// The sun's course on one day of the year at one latitude (FAO-56 eqs 21-25).
struct SolarDay {
    double latitude = 0;         // rad, within +-89.9 degrees
    double declination = 0;      // rad
    double inverseDistance = 1;  // d_r
    double sunsetAngle = 0;      // omega_s, rad
    double extraterrestrial = 0; // Ra, MJ m-2 d-1
};

SolarDay ComputeSolarDay(int dayOfYear, int yearLength, double latitudeDegrees);

// Clear-sky radiation Rso from Ra and the elevation that the air pressure
// (kPa) implies (FAO-56 eq. 37 with eq. 7 inverted): Rso = fraction Ra.
double ClearSkyFraction(double airPressure);

// The day's ratio of beam radiation on the slope to that on the horizontal,
// summed over 288 hour-angle midpoints (Duffie & Beckman eq. 1.6.2); slope
// and azimuth in rad, azimuth 0 facing the equator's side of south, east
// negative. 1 when the sun does not rise; at most 5.
double BeamRatio(const SolarDay& day, double slope, double azimuth);

// Diffuse fraction of the day's global radiation (Erbs et al. 1982).
double DiffuseFraction(double clearnessIndex, double sunsetAngle);

// Factor F by which the slope receives more or less than the horizontal:
// beam through R_b, isotropic diffuse sky and ground reflection (Liu-Jordan).
// Exactly 1 on a level site. slope and aspect in degrees (aspect 0..360,
// 180 facing south), global radiation Rs in MJ m-2 d-1.
double TiltFactor(const SolarDay& day, double slopeDegrees, double aspectDegrees, double albedo,
                  double globalRadiation);

// A run of hour-angle midpoints summed in closed form: the Dirichlet kernel
// of its length and the direction of its middle.
struct RunShape {
    double kernel = 0;
    double cosMiddle = 1;
    double sinMiddle = 0;
};

// What a day's beam ratio needs of the sun alone, at any slope: the sines
// and cosines of declination and latitude, the hour-angle grid, the
// horizontal sum and the whole day's run (which a slope that sees the sun
// all day sums over). A table keeps it, so that a slope asks only for its own.
struct SunTerms {
    double sinDelta = 0;
    double cosDelta = 1;
    double sinPhi = 0;
    double cosPhi = 1;
    double sunset = 0;                                            // omega_s
    double step = 0;                                              // between hour-angle midpoints
    double perHalfStep = 0;                                       // 1 / sin(step / 2)
    double horizontal = std::numeric_limits<double>::quiet_NaN(); // NaN until taken
    RunShape wholeDay;
};

struct SlopeTerms {
    double cosBeta = 1;
    double sinBeta = 0;
    double cosGamma = 1;
    double sinGamma = 0;
};

// The beam ratios of one site, each day's sum taken once: the sum is a pure
// function of the site and the day, and the years of a run and the runs of
// one site (a sweep over soil or plant parameters) ask for the same days
// again.
class BeamRatioTable {
public:
    BeamRatioTable(double latitudeDegrees, double slopeDegrees, double aspectDegrees);

    // The sun's course of that day, the same as ComputeSolarDay gives.
    const SolarDay& Sun(int dayOfYear, int yearLength);
    // R_b of that day at this site, the same value as BeamRatio gives.
    double Ratio(const SolarDay& day, int dayOfYear, int yearLength);
    // F at this site, the same value as TiltFactor gives.
    double Tilt(const SolarDay& day, int dayOfYear, int yearLength, double albedo, double globalRadiation);

    bool IsFor(double latitudeDegrees, double slopeDegrees, double aspectDegrees) const
    {
        return latitudeDegrees == m_latitude && slopeDegrees == m_slopeDegrees && aspectDegrees == m_aspect;
    }
    double SlopeDegrees() const { return m_slopeDegrees; }
    double AspectDegrees() const { return m_aspect; }
    // Another slope at the same latitude: the sun's days stay, the ratios go.
    void SetSlope(double slopeDegrees, double aspectDegrees);

private:
    struct Year {
        int length;
        std::vector<double> ratios;  // by day of year, NaN until summed
        std::vector<SolarDay> suns;  // by day of year, extraterrestrial NaN until taken
        std::vector<SunTerms> terms; // by day of year
    };
    Year& YearOf(int yearLength);
    static Year NewYear(int yearLength);
    double m_latitude;
    double m_slopeDegrees;
    double m_aspect;
    double m_slope;   // rad
    double m_azimuth; // rad
    SlopeTerms m_slopeTerms;
    std::vector<Year> m_years;
    std::size_t m_lastYear = 0; // the one YearOf gave last
    SolarDay m_outside;         // a day beyond the year's length, not kept
};

// The table of the site this thread ran last, made anew for another site.
// Each thread has its own, so runs on other threads share nothing.
BeamRatioTable& ThreadBeamRatios(double latitudeDegrees, double slopeDegrees, double aspectDegrees);

} // namespace quilvan
