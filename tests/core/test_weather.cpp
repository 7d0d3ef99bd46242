/*
 * Checks the weather code with Qt Test, from its base upwards: portable maths and random bits
 * first, then the parser of monthly statistics, then whole generated years and the text rows made
 * from them. Slots ending in _data fill a table, and Qt Test runs the slot of the same name once
 * per row. Helpers supply the input: one reads the shipped statistics, others build a correct file
 * and spoil one row of it, and Years strings seeded years together for the statistical checks. No
 * state passes between tests, and the seeds are fixed, so a statistical check gives the same
 * result on each run of the same code.
 */
#include "weather/climate_statistics.h"
#include "weather/generated_climate.h"
#include "weather/portable_math.h"
#include "weather/random_stream.h"
#include "weather/weather_generator.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <map>

using namespace quilvan;

namespace {

// QUILVAN_RESOURCES must be defined by the build as a string, since it is turned into a
// std::string here during static initialisation.
const std::string kShippedStatistics = std::string(QUILVAN_RESOURCES) + "/climate/lowland-52n.txt";
constexpr double kDeBiltLatitude = 52.1;

// Stops the whole run through qFatal when the file cannot be read. QVERIFY cannot be used here: on
// failure it does a bare return, which a function with a result does not allow.
ClimateStatistics ShippedStatistics()
{
    const auto statistics = ReadClimateStatistics(kShippedStatistics);
    if (!statistics)
        qFatal("%s", statistics.error().Message().c_str());
    return *statistics;
}

// The shipped file's header and the January row, for building bad files.
const char* kHeader =
    "month Tmean Tsd Tdry-Twet Tlag1 Rad(ly/d) Rad_dry/mean Rad_wet/mean Vap(mb) Vap_dry/mean "
    "Vap_wet/mean Wind(m/s) Wind_sd P(W|W) P(W|D) Wet_mean(cm) Wet_sd(cm)";
// Sixteen figures without the month number, parted by single spaces because FiguresWith splits at
// each space. The first must stay four characters wide: the "a missing figure" row cuts off
// exactly five characters, "3.60 ".
const char* kRowFigures =
    "3.60 4.16 -4.45 0.82 56.0 1.314 0.757 7.11 0.828 1.133 4.20 1.85 0.715 0.366 0.405 0.457";

std::string GoodFile()
{
    std::string text = std::string(kHeader) + "\n";
    for (int m = 1; m <= 12; ++m)
        text += std::to_string(m) + " " + kRowFigures + "\n";
    return text;
}

// GoodFile with the row of one month replaced.
std::string WithRow(int month, const std::string& row)
{
    // The replacement row must bring its own month number, which lets a test put a wrong one
    // there, but no line end, which is added below.
    std::string text = std::string(kHeader) + "\n";
    for (int m = 1; m <= 12; ++m)
        text += (m == month ? row : std::to_string(m) + " " + kRowFigures) + "\n";
    return text;
}

// The January figures with figure k (0-based, in header order after the
// month) replaced.
std::string FiguresWith(int k, const char* text)
{
    // Figure k stands in header column k + 2, because columns count from 1 and the month comes
    // first. So k = 12 replaces 0.715, the P(W|W) of column 14. An index above 15 would be out of
    // range.
    QStringList items = QString(kRowFigures).split(' ');
    items[k] = text;
    return items.join(' ').toStdString();
}

// Year y of the run is calendar year 1901 + y with seed 7000 + y. Two hundred years thus cover
// 1901 to 2100 with seeds 7000 to 7199, leap years included. The days are appended in calendar
// order, which the search for consecutive dry days depends on.
std::vector<DailyWeather> Years(const ClimateStatistics& statistics, double latitude, int years)
{
    std::vector<DailyWeather> all;
    for (int y = 0; y < years; ++y) {
        const auto days =
            GenerateWeatherYear(statistics, latitude, 1901 + y, 7000 + static_cast<unsigned>(y));
        all.insert(all.end(), days.begin(), days.end());
    }
    return all;
}

// Compares with exact equality, because a repeated seed must reproduce the figures to the last
// bit. Dates and clear-sky radiation are left out. A NaN would make a series differ even from
// itself.
bool SameDays(const std::vector<DailyWeather>& a, const std::vector<DailyWeather>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].wet != b[i].wet || a[i].rainfall != b[i].rainfall || a[i].radiation != b[i].radiation ||
            a[i].vapourPressure != b[i].vapourPressure || a[i].temperature != b[i].temperature ||
            a[i].windSpeed != b[i].windSpeed)
            return false;
    return true;
}

// The tolerance is needed because a two-decimal value is seldom exact in binary, so a hundred
// times it may miss the whole number slightly. 4.01 passes, while 4.005 gives about 400.5, half a
// unit from the nearest whole number, and fails. NaN fails too.
bool IsTwoDecimal(double value)
{
    return std::fabs(value * 100.0 - std::round(value * 100.0)) < 1e-6;
}

} // namespace

// The private slots are the tests, found by Qt through the meta-object that Q_OBJECT asks for. A
// new test needs its declaration here, and a table for it must bear the same name plus _data.
class WeatherTest : public QObject {
    Q_OBJECT
private slots:
    void portableMathAgreesWithLibm_data();
    void portableMathAgreesWithLibm();
    void portableMathEdges();
    void randomBitsFollowThePublishedAlgorithm();
    void distributionMoments_data();
    void distributionMoments();
    void readsTheShippedStatistics();
    void refusedStatistics_data();
    void refusedStatistics();
    void sameSeedSameDaysOtherSeedOtherDays();
    void calendar_data();
    void calendar();
    void clearSkyRadiation_data();
    void clearSkyRadiation();
    void dailyFiguresKeepMonthlyMeansAndDoNotJump();
    void monthlyStatisticsComeBack();
    void temperatureAnomalyKeepsItsSpreadAndPersistence();
    void valuesStayInTheirPhysicalRange_data();
    void valuesStayInTheirPhysicalRange();
    void monthLengthLine_data();
    void monthLengthLine();
    void dayRowsAsTheGridHoldsThem();
};

// The cells of a row are streamed in the order of the addColumn calls and must have exactly those
// types, so the bounds are written as doubles even where they are whole numbers.
void WeatherTest::portableMathAgreesWithLibm_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    // 0 exp, 1 log, 2 sin, 3 cos, 4 acos; relative error for exp and log,
    // absolute for the rest.
    QTest::newRow("exp, the range weather needs") << 0 << -40.0 << 40.0;
    // exp(700) is about 1e304 and exp(-700) about 1e-304. Both are still normal doubles with full
    // precision, so a relative error remains meaningful at the two ends.
    QTest::newRow("exp, near overflow and underflow") << 0 << -700.0 << 700.0;
    QTest::newRow("log, (0, 2]") << 1 << 1e-9 << 2.0;
    QTest::newRow("log, wide") << 1 << 1e-300 << 1e300;
    QTest::newRow("sin") << 2 << -20.0 << 20.0;
    QTest::newRow("cos") << 3 << -20.0 << 20.0;
    QTest::newRow("acos") << 4 << -1.0 << 1.0;
}

void WeatherTest::portableMathAgreesWithLibm()
{
    QFETCH(int, function);
    QFETCH(double, low);
    QFETCH(double, high);
    // In the (0, 2] row the ratio is 2e9, so the points are spaced by equal factors and the middle
    // one is about 4.5e-5. Equal steps would be 1e-4 wide and leave a single point below that.
    const bool logarithmic = function == 1 && high / low > 1e6;
    double worst = 0.0;
    for (int i = 0; i <= 20000; ++i) {
        const double t = i / 20000.0;
        const double x = logarithmic ? low * std::pow(high / low, t) : low + (high - low) * t;
        double ours = 0.0;
        double reference = 0.0;
        switch (function) {
        case 0:
            ours = PortableExp(x), reference = std::exp(x);
            break;
        case 1:
            ours = PortableLog(x), reference = std::log(x);
            break;
        case 2:
            ours = PortableSin(x), reference = std::sin(x);
            break;
        case 3:
            ours = PortableCos(x), reference = std::cos(x);
            break;
        default:
            ours = PortableAcos(x), reference = std::acos(x);
            break;
        }
        // log(1) is 0 and would make the relative error a division by zero, so a zero reference
        // falls back to the absolute error.
        const double scale = (function <= 1 && reference != 0.0) ? std::fabs(reference) : 1.0;
        worst = std::max(worst, std::fabs(ours - reference) / scale);
    }
    // The limit is about nine times the spacing of doubles at 1, which is 2.2e-16. It leaves room
    // for a few rounding errors but not for a poor approximation.
    QVERIFY2(worst < 2e-15, qPrintable(QString::number(worst)));
}

void WeatherTest::portableMathEdges()
{
    // QCOMPARE on doubles allows a relative difference of about 1e-12. Against an expected 0.0
    // that allowance shrinks to nothing, so the zeros in this test must be met exactly.
    QCOMPARE(PortableExp(0.0), 1.0);
    QCOMPARE(PortableLog(1.0), 0.0);
    // The largest double is exp of about 709.78, so 710 must overflow to infinity. Half the
    // smallest subnormal is reached near -745.13, so -746 must come out as zero.
    QVERIFY(std::isinf(PortableExp(710.0)));
    QCOMPARE(PortableExp(-746.0), 0.0);
    QVERIFY(std::isinf(PortableLog(0.0)) && PortableLog(0.0) < 0);
    QVERIFY(std::isnan(PortableLog(-1.0)));
    QCOMPARE(PortableAcos(1.0), 0.0);
    QCOMPARE(PortableAcos(-1.0), kPi);
    QCOMPARE(PortableAcos(2.0), 0.0); // clamped
    // The smallest uniform draw must still give a finite logarithm.
    QVERIFY(std::isfinite(PortableLog(0.5 * 0x1.0p-53)));
}

void WeatherTest::randomBitsFollowThePublishedAlgorithm()
{
    // splitmix64 from state 0 and xoshiro256** seeded by it: the values of
    // the published algorithms, worked out independently of this code.
    std::uint64_t state = 0;
    // SplitMix64 advances the state it is given, so three calls on one variable yield three
    // successive values. The order of these lines matters.
    QCOMPARE(SplitMix64(state), 0xE220A8397B1DCDAFULL);
    QCOMPARE(SplitMix64(state), 0x6E789E6AA1B965F4ULL);
    QCOMPARE(SplitMix64(state), 0x06C45D188009454FULL);
    // Seed 0 is worth its own check because xoshiro256** can never leave an all-zero state.
    // Spreading the seed through splitmix64 first is what avoids that state.
    RandomStream zero(0);
    const std::uint64_t expectedZero[] = {0x99EC5F36CB75F2B4ULL, 0xBF6E1F784956452AULL, 0x1A5F849D4933E6E0ULL,
                                          0x6AA594F1262D2D2CULL, 0xBBA5AD4A1F842E59ULL};
    for (const auto expected : expectedZero)
        QCOMPARE(zero.NextBits(), expected);
    RandomStream other(12345);
    const std::uint64_t expectedOther[] = {0xBE6A36374160D49BULL, 0x214AAA0637A688C6ULL,
                                           0xF69D16DE9954D388ULL, 0x0C60048C4E96E033ULL,
                                           0x8E2076AEED51C648ULL};
    for (const auto expected : expectedOther)
        QCOMPARE(other.NextBits(), expected);
}

// A gamma variable of scale 1 has both mean and variance equal to its shape. The weather shapes
// are (mean / sd) squared: (0.405 / 0.457)^2 is about 0.785 for January rain and (4.20 / 1.85)^2
// about 5.15 for wind. The shapes lie below, at and above 1, where gamma samplers commonly change
// method.
void WeatherTest::distributionMoments_data()
{
    QTest::addColumn<int>("kind"); // 0 uniform, 1 normal, 2 gamma
    QTest::addColumn<double>("shape");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("variance");
    QTest::newRow("uniform") << 0 << 0.0 << 0.5 << 1.0 / 12.0;
    QTest::newRow("normal") << 1 << 0.0 << 0.0 << 1.0;
    QTest::newRow("gamma 0.3") << 2 << 0.3 << 0.3 << 0.3;
    QTest::newRow("gamma 0.785 (January rain)") << 2 << 0.785 << 0.785 << 0.785;
    QTest::newRow("gamma 1") << 2 << 1.0 << 1.0 << 1.0;
    QTest::newRow("gamma 5.15 (January wind)") << 2 << 5.15 << 5.15 << 5.15;
}

void WeatherTest::distributionMoments()
{
    QFETCH(int, kind);
    QFETCH(double, shape);
    QFETCH(double, mean);
    QFETCH(double, variance);
    RandomStream random(99);
    // With this many draws five standard errors are 0.0079 for the normal and 0.0023 for the
    // uniform. Fewer draws widen the limit on the mean by themselves, but the fixed 3 % on the
    // variance would then become too tight.
    constexpr int n = 400000;
    double sum = 0.0;
    double squares = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = kind == 0 ? random.Uniform() : kind == 1 ? random.Normal() : random.Gamma(shape);
        QVERIFY(std::isfinite(x));
        // Both ends are excluded. A draw of exactly 0 would have an infinite logarithm.
        if (kind == 0)
            QVERIFY(x > 0.0 && x < 1.0);
        if (kind == 2)
            QVERIFY(x >= 0.0);
        sum += x;
        squares += x * x;
    }
    const double sampleMean = sum / n;
    // Mean of the squares minus square of the mean, so the draws need not be stored.
    const double sampleVariance = squares / n - sampleMean * sampleMean;
    // Five standard errors of the mean; the variance within 3 %.
    QVERIFY2(std::fabs(sampleMean - mean) < 5.0 * std::sqrt(variance / n),
             qPrintable(QString::number(sampleMean)));
    QVERIFY2(std::fabs(sampleVariance / variance - 1.0) < 0.03, qPrintable(QString::number(sampleVariance)));
}

void WeatherTest::readsTheShippedStatistics()
{
    const ClimateStatistics statistics = ShippedStatistics();
    // The sixteen January figures all differ, so two columns swapped in the reader cannot go
    // unnoticed here.
    const auto& january = statistics.months[0];
    QCOMPARE(january.meanTemperature, 3.60);
    QCOMPARE(january.temperatureSd, 4.16);
    QCOMPARE(january.dryMinusWetTemperature, -4.45);
    QCOMPARE(january.temperatureLag1, 0.82);
    QCOMPARE(january.radiation, 56.0);
    QCOMPARE(january.radiationDryRatio, 1.314);
    QCOMPARE(january.radiationWetRatio, 0.757);
    QCOMPARE(january.vapourPressure, 7.11);
    QCOMPARE(january.vapourDryRatio, 0.828);
    QCOMPARE(january.vapourWetRatio, 1.133);
    QCOMPARE(january.windSpeed, 4.20);
    QCOMPARE(january.windSd, 1.85);
    QCOMPARE(january.wetAfterWet, 0.715);
    QCOMPARE(january.wetAfterDry, 0.366);
    QCOMPARE(january.wetDayMean, 0.405);
    QCOMPARE(january.wetDaySd, 0.457);
    const auto& december = statistics.months[11];
    QCOMPARE(december.meanTemperature, 4.18);
    QCOMPARE(december.radiation, 41.5);
    QCOMPARE(december.wetDaySd, 0.526);
    QCOMPARE(statistics.months[6].wetDayMean, 0.579);

    // CR LF, tabs between items and blank lines read the same.
    std::string variant = "\r\n" + GoodFile();
    // Turns each LF into CR LF CR LF, which also puts a blank line after each row. Adding 3 moves
    // to the last LF just inserted, so the search resumes behind it; without that step the loop
    // would find its own insertions and never end.
    for (std::size_t at = 0; (at = variant.find('\n', at + 1)) != std::string::npos;)
        variant.replace(at, 1, "\r\n\r\n"), at += 3;
    for (std::size_t at = 0; (at = variant.find(' ', at)) != std::string::npos;)
        variant[at] = '\t';
    const auto plain = ParseClimateStatistics(GoodFile(), "a");
    const auto other = ParseClimateStatistics(variant, "b");
    QVERIFY(plain && other);
    // The last column stands right before the line end, so a CR left behind by the reader would
    // cling to this figure.
    for (int m = 0; m < 12; ++m)
        QCOMPARE(other->months[m].wetDaySd, plain->months[m].wetDaySd);
}

void WeatherTest::refusedStatistics_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("problem");
    const std::string header(kHeader);
    // The month is passed as text apart from the figures, so a row can carry a number that does
    // not fit its place.
    auto row = [](const char* month, const std::string& figures) {
        return std::string(month) + " " + figures;
    };
    QTest::newRow("empty file") << QByteArray() << 0 << "no header";
    // GoodFile begins with the header, so a position found in the header holds in the whole text
    // as well. The 9 is the length of "Rad(ly/d)".
    QTest::newRow("header misses the units")
        << QByteArray::fromStdString(std::string(GoodFile()).replace(header.find("Rad(ly/d)"), 9, "Rad")) << 1
        << "column 6 of the header is \"Rad\", expected \"Rad(ly/d)\"";
    QTest::newRow("header cut short")
        << QByteArray::fromStdString(header.substr(0, header.find(" Wet_sd")) + "\n") << 1
        << "column 17 should be \"Wet_sd(cm)\"";
    QTest::newRow("header with an extra column")
        << QByteArray::fromStdString(header + " Snow\n") << 1 << "has 18 columns, expected 17";
    QTest::newRow("eleven months") << QByteArray::fromStdString(GoodFile().substr(0, GoodFile().rfind("12 ")))
                                   << 12 << "ends after 11 monthly rows";
    QTest::newRow("a thirteenth row") << QByteArray::fromStdString(GoodFile() + "13 " + kRowFigures + "\n")
                                      << 14 << "a row after the twelve months";
    QTest::newRow("months out of order")
        << QByteArray::fromStdString(WithRow(3, row("4", kRowFigures))) << 4 << "expected the month number 3";
    // Dropping the first figure leaves fifteen, which with the month make 16 items.
    QTest::newRow("a missing figure")
        << QByteArray::fromStdString(WithRow(5, row("5", std::string(kRowFigures).substr(5)))) << 6
        << "the row of month 5 has 16 items, expected 17";
    // A decimal comma must be refused whole. A reader that stopped at the comma would take it for
    // 3.
    QTest::newRow("no number") << QByteArray::fromStdString(WithRow(2, row("2", FiguresWith(0, "3,60")))) << 3
                               << "Tmean (mean temperature) of month 2 is \"3,60\", which is no number";
    QTest::newRow("probability above 1")
        << QByteArray::fromStdString(WithRow(7, row("7", FiguresWith(12, "1.715")))) << 8
        << "P(W|W) (probability of a wet day after a wet day) of month 7 is 1.715, which must lie from 0 to "
           "1";
    QTest::newRow("negative standard deviation")
        << QByteArray::fromStdString(WithRow(12, row("12", FiguresWith(1, "-4.1")))) << 13
        << "Tsd (temperature standard deviation) of month 12 is -4.1, which must lie from 0 to 30";
    // Both ends are excluded for the lag-1 correlation, unlike the probabilities, for which 0 and
    // 1 themselves are allowed.
    QTest::newRow("lag-1 correlation of 1")
        << QByteArray::fromStdString(WithRow(1, row("1", FiguresWith(3, "1.00")))) << 2
        << "which must lie above -1 and below 1";
    QTest::newRow("zero wet-day mean")
        << QByteArray::fromStdString(WithRow(9, row("9", FiguresWith(14, "0.000")))) << 10
        << "Wet_mean(cm) (mean rainfall of a wet day) of month 9 is 0.000, which must lie above 0 and be at "
           "most 100";
}

void WeatherTest::refusedStatistics()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, problem);
    // The second argument is the name to report, so the test needs no file on disk. The error may
    // be looked at only after the check that reading failed.
    const auto read = ParseClimateStatistics(text.toStdString(), "station.txt");
    QVERIFY(!read);
    QCOMPARE(read.error().file, "station.txt");
    QCOMPARE(read.error().line, line);
    QVERIFY2(QString::fromStdString(read.error().problem).contains(problem), read.error().problem.c_str());
}

void WeatherTest::sameSeedSameDaysOtherSeedOtherDays()
{
    const ClimateStatistics statistics = ShippedStatistics();
    const auto first = GenerateWeatherYear(statistics, kDeBiltLatitude, 2001, 42);
    QCOMPARE(first.size(), std::size_t(365));
    QVERIFY(SameDays(first, GenerateWeatherYear(statistics, kDeBiltLatitude, 2001, 42)));
    // 2001 and 2002 both have 365 days, so in these comparisons a difference must come from the
    // figures and not from the length.
    QVERIFY(!SameDays(first, GenerateWeatherYear(statistics, kDeBiltLatitude, 2001, 43)));
    // One seed over consecutive years gives different years.
    QVERIFY(!SameDays(first, GenerateWeatherYear(statistics, kDeBiltLatitude, 2002, 42)));
}

void WeatherTest::calendar_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("february");
    QTest::newRow("2001") << 2001 << 28;
    QTest::newRow("2004") << 2004 << 29;
    QTest::newRow("1900, a century") << 1900 << 28;
    QTest::newRow("2000, a fourth century") << 2000 << 29;
}

void WeatherTest::calendar()
{
    QFETCH(int, year);
    QFETCH(int, february);
    QCOMPARE(IsLeapYear(year), february == 29);
    QCOMPARE(MonthLengths(year)[1], february);
    const auto days = GenerateWeatherYear(ShippedStatistics(), kDeBiltLatitude, year, 1);
    // 337 is the length of a year without February. Index 58 is the 59th day, 31 + 28, so it is 28
    // February in any year; index 59 is the first place where a leap year differs.
    QCOMPARE(int(days.size()), 337 + february);
    QCOMPARE(days[58].month, 2);
    QCOMPARE(days[58].day, 28);
    QCOMPARE(days[59].month, february == 29 ? 2 : 3);
    QCOMPARE(days[59].day, february == 29 ? 29 : 1);
    QCOMPARE(days.back().month, 12);
    QCOMPARE(days.back().day, 31);
}

void WeatherTest::clearSkyRadiation_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<int>("dayOfYear");
    QTest::addColumn<double>("megajoules"); // top of the atmosphere
    QTest::addColumn<double>("tolerance");
    // FAO-56 example 8: 20 S on 3 September, 32.2 MJ/m2/day.
    QTest::newRow("20 S, 3 September") << -20.0 << 246 << 32.2 << 0.05;
    // Polar night and the equinox at the equator (24 h of 0.082 * 1440 / pi
    // * cos(declination ~0) with the distance factor of day 80).
    QTest::newRow("80 N, 1 January") << 80.0 << 1 << 0.0 << 1e-9;
    QTest::newRow("80 S, 21 June") << -80.0 << 172 << 0.0 << 1e-9;
    QTest::newRow("pole clamp, 90 N on 1 January") << 90.0 << 1 << 0.0 << 1e-9;
}

void WeatherTest::clearSkyRadiation()
{
    QFETCH(double, latitude);
    QFETCH(int, dayOfYear);
    QFETCH(double, megajoules);
    QFETCH(double, tolerance);
    // The result is in langleys at the ground under a clear sky. One langley is 0.04184 MJ/m2, and
    // dividing by 0.75 goes back to the top of the atmosphere. The expected 32.2 MJ therefore
    // corresponds to about 577 langleys.
    const double langleys = ClearSkyRadiation(latitude, dayOfYear, 365);
    QVERIFY2(std::fabs(langleys * 0.04184 / 0.75 - megajoules) <= tolerance,
             qPrintable(QString::number(langleys)));
    // Midsummer at the pole clamp is finite and positive.
    QVERIFY(ClearSkyRadiation(90.0, 172, 365) > 0.0);
    // 1 January is midsummer at the south pole, where the sun does not set and the sunset hour
    // angle has no ordinary solution. This also covers a year of 366 days.
    QVERIFY(std::isfinite(ClearSkyRadiation(-90.0, 1, 366)));
}

void WeatherTest::dailyFiguresKeepMonthlyMeansAndDoNotJump()
{
    const ClimateStatistics statistics = ShippedStatistics();
    // A leap year is included because the longer February changes the weights by which daily
    // figures average to the month.
    for (const int year : {2001, 2004}) {
        const auto lengths = MonthLengths(year);
        const auto figures = DailyFigures(statistics, year);
        QCOMPARE(int(figures.size()), 337 + lengths[1]);
        // Pointers to members let one loop check six different figures. Another interpolated
        // figure is covered by adding it here and raising the array size.
        const std::array<double MonthlyClimate::*, 6> fields = {
            &MonthlyClimate::meanTemperature, &MonthlyClimate::radiation,  &MonthlyClimate::vapourPressure,
            &MonthlyClimate::wetAfterDry,     &MonthlyClimate::wetDayMean, &MonthlyClimate::temperatureLag1};
        for (const auto field : fields) {
            double largestMonthStep = 0.0;
            // The neighbour of January is December, which (m + 11) % 12 gives without a negative
            // index. The result is the largest change between adjacent months, the yardstick for
            // the daily changes below.
            for (int m = 0; m < 12; ++m)
                largestMonthStep =
                    std::max(largestMonthStep, std::fabs(statistics.months[m].*field -
                                                         statistics.months[(m + 11) % 12].*field));
            // Runs on through the twelve months and is not reset, so the month lengths must add up
            // to the number of daily figures.
            std::size_t day = 0;
            for (int m = 0; m < 12; ++m) {
                double sum = 0.0;
                for (int d = 0; d < lengths[m]; ++d)
                    sum += figures[day++].*field;
                QVERIFY2(std::fabs(sum / lengths[m] - statistics.months[m].*field) < 1e-9,
                         qPrintable(QString("month %1: %2").arg(m + 1).arg(sum / lengths[m])));
            }
            // A month's step spread over about thirty days; a step function
            // would jump the whole of it on the first of a month.
            for (std::size_t d = 0; d < figures.size(); ++d) {
                // The last day is compared with the first, so the turn of the year must be smooth
                // too. An even spread over thirty days would change by about 3.3 % of the step a
                // day; the limit of 10 % leaves room for a curve that is steeper in places.
                const double change = std::fabs(figures[d].*field - figures[(d + 1) % figures.size()].*field);
                QVERIFY2(change <= 0.1 * largestMonthStep, qPrintable(QString("day %1").arg(d + 1)));
            }
        }
    }
}

void WeatherTest::monthlyStatisticsComeBack()
{
    // 200 seeded years against the statistics. The tolerances are about four
    // standard errors of a 200-year sample (for the wet-day figures the
    // chain's persistence and the gamma's skew make these the widest):
    // temperature 0.6 C, its dry-minus-wet difference 0.6 C; radiation,
    // vapour pressure and wind 3 %; dry-day and wet-day radiation 4 %,
    // vapour pressure 6 %; wet-day frequency 8 %, wet-day mean amount 8 %,
    // its standard deviation 12 %.
    const ClimateStatistics statistics = ShippedStatistics();
    const auto days = Years(statistics, kDeBiltLatitude, 200);
    // Dry-day sums are not kept but found as total minus wet. The quotients below therefore need
    // both wet and dry days in each month, which 200 years supply.
    struct Sums {
        double days = 0, wetDays = 0, temperature = 0, radiation = 0, vapour = 0, wind = 0;
        double rain = 0, rainSquares = 0, wetTemperature = 0, wetRadiation = 0, wetVapour = 0;
    };
    std::array<Sums, 12> sums{};
    for (const auto& day : days) {
        auto& s = sums[static_cast<std::size_t>(day.month - 1)];
        s.days += 1;
        s.temperature += day.temperature;
        s.radiation += day.radiation;
        s.vapour += day.vapourPressure;
        s.wind += day.windSpeed;
        if (day.wet) {
            s.wetDays += 1;
            s.rain += day.rainfall;
            s.rainSquares += day.rainfall * day.rainfall;
            s.wetTemperature += day.temperature;
            s.wetRadiation += day.radiation;
            s.wetVapour += day.vapourPressure;
        }
    }
    // Divides by the expected value, which must not be zero. Mean temperatures in degrees Celsius
    // can lie near zero, so they are compared by difference instead.
    auto relative = [](double sample, double expected) { return std::fabs(sample / expected - 1.0); };
    for (int m = 0; m < 12; ++m) {
        const auto& s = sums[m];
        const auto& e = statistics.months[m];
        const QString month = QString("month %1: ").arg(m + 1);
        // In the long run a two-state chain is wet for P(W|D) / (1 - P(W|W) + P(W|D)) of the days.
        // For January that is 0.366 / (1 - 0.715 + 0.366), about 0.562.
        const double wetShare = WetDayShare(e.wetAfterWet, e.wetAfterDry);
        const double meanT = s.temperature / s.days;
        const double wetT = s.wetTemperature / s.wetDays;
        const double dryT = (s.temperature - s.wetTemperature) / (s.days - s.wetDays);
        const double wetMean = s.rain / s.wetDays;
        const double wetSd = std::sqrt(s.rainSquares / s.wetDays - wetMean * wetMean);
        QVERIFY2(std::fabs(meanT - e.meanTemperature) < 0.6, qPrintable(month + QString::number(meanT)));
        // The sign counts: it is dry minus wet, so January's -4.45 means that wet days are the
        // warmer ones.
        QVERIFY2(std::fabs(dryT - wetT - e.dryMinusWetTemperature) < 0.6,
                 qPrintable(month + QString::number(dryT - wetT)));
        QVERIFY2(relative(s.radiation / s.days, e.radiation) < 0.03, qPrintable(month + "radiation"));
        QVERIFY2(relative(s.vapour / s.days, e.vapourPressure) < 0.03, qPrintable(month + "vapour"));
        QVERIFY2(relative(s.wind / s.days, e.windSpeed) < 0.03, qPrintable(month + "wind"));
        const double dryDays = s.days - s.wetDays;
        // The dry and wet ratios must agree with the overall mean checked above. In January 56 *
        // 1.314 is 73.6 on dry days and 56 * 0.757 is 42.4 on wet ones; weighted by 0.438 and
        // 0.562 they return about 56.
        QVERIFY2(relative((s.radiation - s.wetRadiation) / dryDays, e.radiation * e.radiationDryRatio) < 0.04,
                 qPrintable(month + "dry-day radiation"));
        QVERIFY2(relative(s.wetRadiation / s.wetDays, e.radiation * e.radiationWetRatio) < 0.04,
                 qPrintable(month + "wet-day radiation"));
        QVERIFY2(relative((s.vapour - s.wetVapour) / dryDays, e.vapourPressure * e.vapourDryRatio) < 0.06,
                 qPrintable(month + "dry-day vapour pressure"));
        QVERIFY2(relative(s.wetVapour / s.wetDays, e.vapourPressure * e.vapourWetRatio) < 0.06,
                 qPrintable(month + "wet-day vapour pressure"));
        QVERIFY2(relative(s.wetDays / s.days, wetShare) < 0.08, qPrintable(month + "wet-day frequency"));
        QVERIFY2(relative(wetMean, e.wetDayMean) < 0.08, qPrintable(month + QString::number(wetMean)));
        QVERIFY2(relative(wetSd, e.wetDaySd) < 0.12, qPrintable(month + QString::number(wetSd)));
    }
}

void WeatherTest::temperatureAnomalyKeepsItsSpreadAndPersistence()
{
    // On dry days the shift is the same every day, so what varies is the
    // anomaly: its deviation from the 200-year dry-day mean of the calendar
    // day should have the month's standard deviation (within 10 %, about
    // four standard errors) and, between consecutive dry days of a month,
    // the month's lag-1 correlation (within 0.05, also about four).
    const ClimateStatistics statistics = ShippedStatistics();
    const auto days = Years(statistics, kDeBiltLatitude, 200);
    // Maps month and day to the sum and number of dry-day temperatures. 29 February occurs in 49
    // of the 200 years, so its mean rests on fewer days than the others.
    std::map<std::pair<int, int>, std::pair<double, int>> dayMeans;
    for (const auto& day : days)
        if (!day.wet) {
            auto& mean = dayMeans[{day.month, day.day}];
            mean.first += day.temperature;
            mean.second += 1;
        }
    // Only for dry days, and only after the loop above has finished. The lookup would add an empty
    // entry for an unknown date and then divide zero by zero.
    auto deviation = [&](const DailyWeather& day) {
        const auto& mean = dayMeans[{day.month, day.day}];
        return day.temperature - mean.first / mean.second;
    };
    std::array<double, 12> squares{}, count{}, products{}, pairSquaresA{}, pairSquaresB{};
    for (std::size_t i = 0; i < days.size(); ++i) {
        const auto& day = days[i];
        if (day.wet)
            continue;
        const auto m = static_cast<std::size_t>(day.month - 1);
        squares[m] += deviation(day) * deviation(day);
        count[m] += 1;
        // Requiring the same month keeps each pair under one month's correlation. It also keeps
        // pairs from crossing from 31 December into the next year, which comes from a separate
        // call with another seed.
        if (i + 1 < days.size() && !days[i + 1].wet && days[i + 1].month == day.month) {
            const double a = deviation(day);
            const double b = deviation(days[i + 1]);
            products[m] += a * b;
            pairSquaresA[m] += a * a;
            pairSquaresB[m] += b * b;
        }
    }
    for (std::size_t m = 0; m < 12; ++m) {
        const auto& e = statistics.months[m];
        const double sd = std::sqrt(squares[m] / count[m]);
        // The first and second days of the pairs are different sets, so each has its own sum of
        // squares. No mean is subtracted because deviations already centre on about zero.
        const double lag1 = products[m] / std::sqrt(pairSquaresA[m] * pairSquaresB[m]);
        QVERIFY2(std::fabs(sd / e.temperatureSd - 1.0) < 0.10,
                 qPrintable(QString("month %1: sd %2").arg(m + 1).arg(sd)));
        QVERIFY2(std::fabs(lag1 - e.temperatureLag1) < 0.05,
                 qPrintable(QString("month %1: lag-1 %2").arg(m + 1).arg(lag1)));
    }
}

// The latitudes go to extremes where the length of the day becomes 0 or 24 hours, although the
// statistics remain those of the shipped station.
void WeatherTest::valuesStayInTheirPhysicalRange_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<int>("years");
    QTest::newRow("De Bilt, 200 years") << kDeBiltLatitude << 200;
    QTest::newRow("equator") << 0.0 << 20;
    QTest::newRow("southern mid-latitude") << -45.0 << 20;
    QTest::newRow("polar night and midnight sun") << 80.0 << 20;
    QTest::newRow("the pole itself") << -90.0 << 5;
}

void WeatherTest::valuesStayInTheirPhysicalRange()
{
    QFETCH(double, latitude);
    QFETCH(int, years);
    const auto days = Years(ShippedStatistics(), latitude, years);
    for (const auto& day : days) {
        const QString where = QString("%1-%2").arg(day.month).arg(day.day);
        for (const double value :
             {day.rainfall, day.radiation, day.vapourPressure, day.temperature, day.windSpeed})
            QVERIFY2(std::isfinite(value) && IsTwoDecimal(value), qPrintable(where));
        // 0.01 is the smallest amount that two decimals can hold. A light shower rounded down to
        // zero would leave a day marked wet without rain, which this bound forbids.
        if (day.wet)
            QVERIFY2(day.rainfall >= 0.01 && day.rainfall <= 100.0, qPrintable(where));
        else
            QCOMPARE(day.rainfall, 0.0);
        // During the polar night the upper bound falls to zero, so radiation must then be exactly
        // zero. Rounding to two decimals must not lift it over the bound either.
        QVERIFY2(day.radiation >= 0.0 && day.radiation <= day.clearSkyRadiation, qPrintable(where));
        QVERIFY2(day.temperature >= -60.0 && day.temperature <= 60.0, qPrintable(where));
        // Saturation is worked out from the reported temperature, which is already rounded. The
        // limit must therefore hold for the figures as given out, not just for those before
        // rounding.
        QVERIFY2(day.vapourPressure > 0.0 &&
                     day.vapourPressure <= SaturationVapourPressureMillibars(day.temperature),
                 qPrintable(where));
        QVERIFY2(day.windSpeed >= 0.0 && day.windSpeed <= 60.0, qPrintable(where));
    }
}

void WeatherTest::monthLengthLine_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("startMonth");
    QTest::addColumn<QString>("line");
    // The start month is right-aligned in two characters after its separating space, hence two
    // spaces before 1 and one before 10.
    QTest::newRow("2001 from January") << 2001 << 1 << "31 28 31 30 31 30 31 31 30 31 30 31  1";
    QTest::newRow("leap year") << 2004 << 1 << "31 29 31 30 31 30 31 31 30 31 30 31  1";
    QTest::newRow("two-digit start month") << 2001 << 10 << "31 28 31 30 31 30 31 31 30 31 30 31 10";
}

void WeatherTest::monthLengthLine()
{
    QFETCH(int, year);
    QFETCH(int, startMonth);
    QFETCH(QString, line);
    QCOMPARE(QString::fromStdString(MonthLengthLine(MonthLengths(year), startMonth)), line);
}

// The initialisers are positional, so reordering the members of DailyWeather would change their
// meaning here. The wet flag and the last figure, clear-sky radiation, do not appear in the
// expected rows.
void WeatherTest::dayRowsAsTheGridHoldsThem()
{
    std::vector<DailyWeather> days(4);
    days[0] = {1, 1, true, 1.5, 412.3, 8.1, -2.4, 3.2, 500.0};
    days[1] = {1, 9, false, 0.0, 0.0, 0.01, 0.0, 0.0, 0.0};
    days[2] = {2, 29, true, 100.0, 1234.56, 99.99, -59.99, 60.0, 2000.0};
    // In binary 4.005 is stored slightly below its decimal value, so plain conversion to two
    // decimals gives 4.00. The expected 4.01 requires rounding the hundredfold first: 400.5
    // becomes 401.
    days[3] = {12, 31, false, 0.0, 41.0, 7.0, 4.005, 4.0, 90.0};
    const auto rows = WeatherDayRows(days);
    QCOMPARE(rows.size(), std::size_t(4));
    const ClimateRow expected[] = {{"Jan:1", "1.50", "412.30", "8.10", "-2.40", "3.20"},
                                   {"Jan:9", "0.00", "0.00", "0.01", "0.00", "0.00"},
                                   {"Feb:29", "100.00", "1234.56", "99.99", "-59.99", "60.00"},
                                   {"Dec:31", "0.00", "41.00", "7.00", "4.01", "4.00"}};
    for (std::size_t i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i], expected[i]);
    QCOMPARE(GeneratedClimateTitle("lowland-52n.txt", 2001, 7),
             "2001 weather generated from the station statistics lowland-52n.txt, seed 7");
}

// Makes a main without an application object, so tests added here cannot count on an event loop.
// The moc output is included below because the class is defined in a source file and its
// meta-object code needs the full definition.
QTEST_APPLESS_MAIN(WeatherTest)
#include "test_weather.moc"
