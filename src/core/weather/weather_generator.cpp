#include "weather/weather_generator.h"

#include "weather/portable_math.h"
#include "weather/random_stream.h"

#include <algorithm>
#include <cmath>

namespace quilvan {

namespace {

constexpr double kLangleyMj = 0.04184;    // MJ per m2 in one langley
constexpr double kSolarConstant = 0.0820; // MJ per m2 per minute
constexpr double kSmallFactorSd = 0.1;
constexpr double kMinWetDay = 0.01;    // cm: the least rainfall a data file shows as wet
constexpr double kMinVapour = 0.01;    // mb: the engine wants vapour pressure above 0
constexpr double kMaxRainfall = 100.0; // cm
constexpr double kMaxWind = 60.0;      // m/s
constexpr double kTemperatureLimit = 60.0;

// The written value: two decimals, halves away from zero. floor is exact and
// the product and quotient are correctly rounded, so this is the same
// everywhere, and FormatTwoDecimals of the result gives its digits back.
double RoundTwoDecimals(double x)
{
    const double scaled = std::floor(std::fabs(x) * 100.0 + 0.5) / 100.0;
    return x < 0.0 ? -scaled : scaled;
}

// The largest two-decimal value that does not exceed the bound (a hair of
// margin, so that another program's last bit cannot put it above).
double TwoDecimalsBelow(double bound)
{
    return std::floor(bound * 100.0 * (1.0 - 1e-9)) / 100.0;
}

// Linear interpolation between mid-month nodes, day d (1-based) taken at its
// middle, d - 0.5 days after the start of the year, the year wrapping round
// from December to January.
class SeasonalCurve {
public:
    explicit SeasonalCurve(const std::array<int, 12>& lengths)
    {
        double start = 0.0;
        for (int m = 0; m < 12; ++m) {
            m_centre[m] = start + lengths[m] / 2.0;
            start += lengths[m];
        }
        m_yearLength = start;
        // weights[m][j]: the share of node j in month m's average.
        int day = 1;
        for (int m = 0; m < 12; ++m) {
            for (int k = 0; k < lengths[m]; ++k, ++day) {
                const Bracket b = Find(day, m);
                m_weights[m][b.low] += (1.0 - b.fraction) / lengths[m];
                m_weights[m][b.high] += b.fraction / lengths[m];
            }
        }
    }

    // The nodes whose interpolated monthly averages are the targets: the
    // linear system is strongly diagonal (about 3/4 on the diagonal, 1/8
    // beside it), so a fixed count of Gauss-Seidel sweeps settles it to the
    // last bit, the same on every platform.
    std::array<double, 12> Nodes(const std::array<double, 12>& targets) const
    {
        std::array<double, 12> nodes = targets;
        for (int sweep = 0; sweep < 80; ++sweep) {
            for (int m = 0; m < 12; ++m) {
                double rest = targets[m];
                for (int j = 0; j < 12; ++j)
                    if (j != m)
                        rest -= m_weights[m][j] * nodes[j];
                nodes[m] = rest / m_weights[m][m];
            }
        }
        return nodes;
    }

    struct Bracket {
        int low;
        int high;
        double fraction; // weight of high
    };

    // Day day (1-based) lies in month m (0-based).
    Bracket Find(int day, int m) const
    {
        const double t = day - 0.5;
        if (t >= m_centre[m]) {
            const int next = (m + 1) % 12;
            const double nextCentre = next == 0 ? m_centre[0] + m_yearLength : m_centre[next];
            return {m, next, (t - m_centre[m]) / (nextCentre - m_centre[m])};
        }
        const int previous = (m + 11) % 12;
        const double previousCentre = previous == 11 ? m_centre[11] - m_yearLength : m_centre[previous];
        return {previous, m, (t - previousCentre) / (m_centre[m] - previousCentre)};
    }

private:
    std::array<double, 12> m_centre{};
    std::array<std::array<double, 12>, 12> m_weights{};
    double m_yearLength = 0.0;
};

// A multiplicative factor of mean 1: normal, cut symmetrically at three
// standard deviations so it stays positive and keeps its mean.
double SmallFactor(RandomStream& random)
{
    return 1.0 + kSmallFactorSd * std::clamp(random.Normal(), -3.0, 3.0);
}

// Gamma with this mean and standard deviation; a zero deviation gives the
// mean itself.
double GammaByMoments(RandomStream& random, double mean, double sd)
{
    if (!(mean > 0.0))
        return 0.0;
    if (!(sd > 1e-9 * mean))
        return mean;
    const double shape = (mean / sd) * (mean / sd);
    const double scale = sd * sd / mean;
    return random.Gamma(shape) * scale;
}

} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::array<int, 12> MonthLengths(int year)
{
    return {31, IsLeapYear(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}

double ClearSkyRadiation(double latitude, int dayOfYear, int daysInYear)
{
    const double phi = std::clamp(latitude, -89.9, 89.9) * (kPi / 180.0);
    const double yearAngle = 2.0 * kPi * dayOfYear / daysInYear;
    const double declination = 0.409 * PortableSin(yearAngle - 1.39);
    const double inverseDistance = 1.0 + 0.033 * PortableCos(yearAngle);
    const double sinPhi = PortableSin(phi);
    const double cosPhi = PortableCos(phi);
    const double sinDelta = PortableSin(declination);
    const double cosDelta = PortableCos(declination);
    const double cosSunset = std::clamp(-(sinPhi / cosPhi) * (sinDelta / cosDelta), -1.0, 1.0);
    const double sunset = PortableAcos(cosSunset);
    const double topOfAtmosphere = (1440.0 / kPi) * kSolarConstant * inverseDistance *
                                   (sunset * sinPhi * sinDelta + cosPhi * cosDelta * PortableSin(sunset));
    return std::max(0.0, 0.75 * topOfAtmosphere / kLangleyMj);
}

double SaturationVapourPressureMillibars(double temperature)
{
    return 6.108 * PortableExp(17.27 * temperature / (temperature + 237.3));
}

std::vector<MonthlyClimate> DailyFigures(const ClimateStatistics& statistics, int year)
{
    const auto lengths = MonthLengths(year);
    const SeasonalCurve curve(lengths);
    std::array<std::array<double, 12>, 16> nodes{};
    for (std::size_t f = 0; f < ClimateFigures().size(); ++f) {
        std::array<double, 12> targets{};
        for (int m = 0; m < 12; ++m)
            targets[m] = statistics.months[m].*ClimateFigures()[f].field;
        nodes[f] = curve.Nodes(targets);
    }
    std::vector<MonthlyClimate> figures;
    int dayOfYear = 0;
    for (int m = 0; m < 12; ++m) {
        for (int d = 1; d <= lengths[m]; ++d) {
            const auto bracket = curve.Find(++dayOfYear, m);
            MonthlyClimate day;
            for (std::size_t f = 0; f < ClimateFigures().size(); ++f) {
                const double value = nodes[f][bracket.low] * (1.0 - bracket.fraction) +
                                     nodes[f][bracket.high] * bracket.fraction;
                day.*ClimateFigures()[f].field =
                    std::clamp(value, ClimateFigures()[f].low, ClimateFigures()[f].high);
            }
            figures.push_back(day);
        }
    }
    return figures;
}

std::vector<DailyWeather> GenerateWeatherYear(const ClimateStatistics& statistics, double latitude, int year,
                                              std::uint64_t seed)
{
    const auto lengths = MonthLengths(year);
    const auto figures = DailyFigures(statistics, year);

    // The year takes part in the seed, so one seed over consecutive years
    // gives different years.
    std::uint64_t mixer = seed;
    RandomStream random(SplitMix64(mixer) ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(year)));

    const int daysInYear = static_cast<int>(figures.size());
    std::vector<DailyWeather> days;
    days.reserve(static_cast<std::size_t>(daysInYear));

    // The day before January 1: a state drawn from the chain's long-run
    // share, an anomaly from its long-run distribution.
    const MonthlyClimate& first = figures.front();
    bool wet = random.Uniform() < WetDayShare(first.wetAfterWet, first.wetAfterDry);
    double anomaly = random.Normal();

    int dayOfYear = 0;
    for (int m = 0; m < 12; ++m) {
        for (int d = 1; d <= lengths[m]; ++d) {
            const MonthlyClimate& f = figures[static_cast<std::size_t>(dayOfYear++)];
            DailyWeather w;
            w.month = m + 1;
            w.day = d;

            wet = random.Uniform() < (wet ? f.wetAfterWet : f.wetAfterDry);
            w.wet = wet;

            const double rho = f.temperatureLag1;
            anomaly = rho * anomaly + std::sqrt(1.0 - rho * rho) * random.Normal();
            // Dry days sit share * difference above the mean, wet days
            // (1 - share) * difference below it: the mean is kept.
            const double share = WetDayShare(f.wetAfterWet, f.wetAfterDry);
            const double shift =
                wet ? -(1.0 - share) * f.dryMinusWetTemperature : share * f.dryMinusWetTemperature;
            const double temperature = f.meanTemperature + f.temperatureSd * anomaly + shift;
            w.temperature = RoundTwoDecimals(std::clamp(temperature, -kTemperatureLimit, kTemperatureLimit));

            if (wet) {
                const double amount = GammaByMoments(random, f.wetDayMean, f.wetDaySd);
                w.rainfall = RoundTwoDecimals(std::clamp(amount, kMinWetDay, kMaxRainfall));
            }

            w.clearSkyRadiation = ClearSkyRadiation(latitude, dayOfYear, daysInYear);
            const double radiation =
                f.radiation * (wet ? f.radiationWetRatio : f.radiationDryRatio) * SmallFactor(random);
            w.radiation = RoundTwoDecimals(std::max(0.0, radiation));
            if (w.radiation > w.clearSkyRadiation)
                w.radiation = TwoDecimalsBelow(w.clearSkyRadiation);

            // Vapour pressure follows the day's temperature anomaly as air of
            // steady relative humidity would: the factor exp(b s z - (b s)^2 / 2),
            // b the slope of ln(saturation) at the state's mean temperature, has
            // mean 1 for the standard normal anomaly z, so the month's mean is
            // kept. Without it a cold day gets a warm day's moisture and is cut
            // back at saturation, which on a third of the winter days left the
            // winter means 6 to 7 % low.
            const double stateMean =
                std::clamp(f.meanTemperature + shift, -kTemperatureLimit, kTemperatureLimit);
            const double slope = 17.27 * 237.3 / ((stateMean + 237.3) * (stateMean + 237.3));
            const double spread = slope * f.temperatureSd;
            const double humidityFactor = PortableExp(spread * anomaly - 0.5 * spread * spread);
            const double saturation = SaturationVapourPressureMillibars(w.temperature);
            const double vapour = f.vapourPressure * (wet ? f.vapourWetRatio : f.vapourDryRatio) *
                                  humidityFactor * SmallFactor(random);
            double written = RoundTwoDecimals(std::max(kMinVapour, vapour));
            if (written > saturation)
                written = std::max(kMinVapour, TwoDecimalsBelow(saturation));
            w.vapourPressure = written;

            w.windSpeed =
                RoundTwoDecimals(std::clamp(GammaByMoments(random, f.windSpeed, f.windSd), 0.0, kMaxWind));
            days.push_back(w);
        }
    }
    return days;
}

} // namespace quilvan
