// The model section's processes as functions of their own: the root
// weights and the split of the uptake, the day's temperature range,
// leaf-out from warmth and the dry-air factor of the leaf conductance.

#include "engine_fixture.h"

#include "processes/air_properties.h"
#include "processes/dry_air_stomata.h"
#include "processes/leaf_out.h"
#include "processes/root_uptake.h"
#include "processes/temperature_range.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace quilvan;

namespace {

// A year of mean temperatures by day of the year: a sine about mean.
std::vector<double> SineYear(double mean, int days = 365)
{
    std::vector<double> t;
    for (int j = 1; j <= days; ++j)
        t.push_back(mean - 12.0 * std::cos(2.0 * M_PI * (j - 15) / days));
    return t;
}

} // namespace

class EngineV3Test : public QObject {
    Q_OBJECT
private slots:
    void rootWeights_data();
    void rootWeights();
    void rootWeightsSumToOne();
    void rootUptakeSplit_data();
    void rootUptakeSplit();
    void temperatureRangeOfZeroIsTheMeanTemperature();
    void temperatureRangeFao56Example18();
    void leafOutFromWarmth();
    void leafOutSeason();
    void dryAirFactor();
};

void EngineV3Test::rootWeights_data()
{
    QTest::addColumn<QList<double>>("thickness");
    QTest::addColumn<double>("beta");
    QTest::addColumn<QList<double>>("expected");
    QTest::addColumn<double>("tolerance");
    // Jackson et al.'s temperate deciduous forest on a five-layer profile.
    QTest::newRow("15/35/30/35/35 at 0.966") << QList<double>{15, 35, 30, 35, 35} << 0.966
                                             << QList<double>{0.407, 0.420, 0.115, 0.044, 0.013} << 0.002;
    // All roots in the top layer as beta goes to 0.
    QTest::newRow("beta near 0") << QList<double>{10, 20, 30} << 1e-6 << QList<double>{1, 0, 0} << 0.001;
    QTest::newRow("beta 0.5, 1 cm layers")
        << QList<double>{1, 1} << 0.5 << QList<double>{0.5 / 0.75, 0.25 / 0.75} << 1e-12;
    // One layer holds every root, whatever beta.
    QTest::newRow("one layer") << QList<double>{50} << 0.97 << QList<double>{1} << 1e-12;
    // Roots spread deep: close to proportional to thickness, without losing digits.
    QTest::newRow("beta near 1") << QList<double>{10, 30} << 1 - 1e-12 << QList<double>{0.25, 0.75} << 1e-6;
}

void EngineV3Test::rootWeights()
{
    QFETCH(QList<double>, thickness);
    QFETCH(double, beta);
    QFETCH(QList<double>, expected);
    QFETCH(double, tolerance);
    const std::vector<double> d(thickness.begin(), thickness.end());
    const std::vector<double> w = GaleGrigalRootWeights(d, beta);
    QCOMPARE(w.size(), d.size());
    for (std::size_t i = 0; i < w.size(); ++i)
        QVERIFY2(std::fabs(w[i] - expected[static_cast<qsizetype>(i)]) <= tolerance,
                 qPrintable(QString("w_%1 = %2").arg(i + 1).arg(w[i], 0, 'f', 6)));
    if (beta < 1e-3)
        QVERIFY(w[0] >= 0.999);
}

void EngineV3Test::rootWeightsSumToOne()
{
    std::mt19937 rng(5);
    for (int trial = 0; trial < 500; ++trial) {
        std::vector<double> d(1 + rng() % 5);
        for (double& t : d)
            t = Uniform(rng, 0.5, 300);
        const double beta = trial % 5 == 0 ? Uniform(rng, 1e-9, 0.5) : Uniform(rng, 0.8, 0.9999);
        const std::vector<double> w = GaleGrigalRootWeights(d, beta);
        const double sum = std::accumulate(w.begin(), w.end(), 0.0);
        QVERIFY2(std::fabs(sum - 1) <= 1e-12, qPrintable(QString::number(sum - 1)));
        // Roots thin out with depth: per cm, a deeper layer never holds more.
        for (std::size_t i = 0; i + 1 < w.size(); ++i)
            QVERIFY(w[i] / d[i] >= w[i + 1] / d[i + 1] * (1 - 1e-12));
        for (double x : w)
            QVERIFY(x >= 0 && x <= 1);
    }
}

void EngineV3Test::rootUptakeSplit_data()
{
    QTest::addColumn<double>("demand");
    QTest::addColumn<QList<double>>("weight");
    QTest::addColumn<QList<double>>("stress");
    QTest::addColumn<QList<double>>("available");
    QTest::addColumn<QList<double>>("expected");
    QTest::newRow("no stress, no cap") << 0.4 << QList<double>{0.5, 0.3, 0.2} << QList<double>{1, 1, 1}
                                       << QList<double>{9, 9, 9} << QList<double>{0.2, 0.12, 0.08};
    // Layer 2 is dry: its share goes to the wetter layers by weight and stress.
    QTest::newRow("stress shifts the split")
        << 0.4 << QList<double>{0.5, 0.3, 0.2} << QList<double>{1, 0, 1} << QList<double>{9, 9, 9}
        << QList<double>{0.4 * 5 / 7, 0, 0.4 * 2 / 7};
    // Layer 1 can give 0.05 of its 0.2: the 0.15 moves to layers 2 and 3 by
    // what they have left (0.88 and 0.02 after their own 0.12 and 0.08).
    QTest::newRow("cap moves by water left")
        << 0.4 << QList<double>{0.5, 0.3, 0.2} << QList<double>{1, 1, 1} << QList<double>{0.05, 1.0, 0.1}
        << QList<double>{0.05, 0.12 + 0.15 * 0.88 / 0.90, 0.08 + 0.15 * 0.02 / 0.90};
    // Not enough water anywhere: every layer gives what it has, the rest is dropped.
    QTest::newRow("demand dropped") << 1.0 << QList<double>{0.5, 0.5} << QList<double>{1, 1}
                                    << QList<double>{0.1, 0.2} << QList<double>{0.1, 0.2};
    QTest::newRow("every layer stressed") << 0.4 << QList<double>{0.5, 0.5} << QList<double>{0, 0}
                                          << QList<double>{1, 1} << QList<double>{0, 0};
    QTest::newRow("no demand") << 0.0 << QList<double>{1.0} << QList<double>{1} << QList<double>{1}
                               << QList<double>{0};
}

void EngineV3Test::rootUptakeSplit()
{
    QFETCH(double, demand);
    QFETCH(QList<double>, weight);
    QFETCH(QList<double>, stress);
    QFETCH(QList<double>, available);
    QFETCH(QList<double>, expected);
    const std::vector<double> w(weight.begin(), weight.end());
    const std::vector<double> b(stress.begin(), stress.end());
    const std::vector<double> a(available.begin(), available.end());
    const auto u = SplitRootUptake(demand, w, b, a);
    double total = 0;
    for (std::size_t i = 0; i < kMaxRootLayers; ++i) {
        const double want = i < w.size() ? expected[static_cast<qsizetype>(i)] : 0.0;
        QVERIFY2(std::fabs(u[i] - want) <= 1e-14,
                 qPrintable(QString("U_%1 = %2, expected %3").arg(i + 1).arg(u[i], 0, 'g', 17).arg(want)));
        if (i < a.size())
            QVERIFY(u[i] <= a[i] + 1e-15);
        total += u[i];
    }
    QVERIFY(total <= demand * (1 + 1e-15));
}

void EngineV3Test::temperatureRangeOfZeroIsTheMeanTemperature()
{
    for (double t : {-20.0, 0.0, 16.9, 35.0}) {
        QCOMPARE(RangeSaturationPressure(t, 0), SaturationPressureKpa(t));
        const double k = t + 273.16;
        QVERIFY(std::fabs(RangeLongwaveEmission(t, 0) - kStefanBoltzmann * k * k * k * k) <=
                1e-15 * kStefanBoltzmann * k * k * k * k);
        const AirProperties plain = ComputeAirProperties(t, SaturationPressureKpa(t), 0.8, 100.0, 1.013e-3);
        const AirProperties ranged = RangeAirProperties(t, 0, 0.8, 100.0, 1.013e-3);
        QCOMPARE(ranged.saturationPressure, plain.saturationPressure);
        QCOMPARE(ranged.deficit, plain.deficit);
        QCOMPARE(ranged.slope, plain.slope);
        QCOMPARE(ranged.density, plain.density);
    }
    // A range raises e_s (the curve is convex) but not the slope.
    const AirProperties wide = RangeAirProperties(16.9, 9.2, 1.409, 100.1, 1.013e-3);
    QVERIFY(wide.saturationPressure > SaturationPressureKpa(16.9));
    QCOMPARE(wide.slope,
             ComputeAirProperties(16.9, SaturationPressureKpa(16.9), 1.409, 100.1, 1.013e-3).slope);
}

void EngineV3Test::temperatureRangeFao56Example18()
{
    // FAO-56 Example 18 (Uccle, 6 July) with its Tmax 21.5 and Tmin 12.3:
    // mean 16.9 and range 9.2 give exactly those two. e_s 1.997 kPa, Rnl
    // 3.71 MJ m-2 d-1 (Rs 22.07, Rso 30.90, e_a 1.409), Rn 13.28, ET0 3.9 mm.
    const double t = 16.9;
    const double range = 21.5 - 12.3;
    QVERIFY(std::fabs(RangeSaturationPressure(t, range) - 1.997) <= 0.001);
    const double ea = 1.409;
    const double relative = 22.07 / 30.90;
    const double rnl =
        RangeLongwaveEmission(t, range) * (0.34 - 0.14 * std::sqrt(ea)) * (1.35 * relative - 0.35);
    QVERIFY2(std::fabs(rnl - 3.71) <= 0.01, qPrintable(QString::number(rnl, 'f', 4)));
    const double rn = (1 - 0.23) * 22.07 - rnl;
    const AirProperties air = RangeAirProperties(t, range, ea, 100.1, 1.013e-3);
    QVERIFY(std::fabs(air.deficit - 0.589) <= 0.001);
    const double et = PenmanMonteith(air, rn, 208.0 / 2.078, 70.0, 1.0);
    QVERIFY2(std::fabs(et - 0.388) <= 0.004, qPrintable(QString::number(et, 'f', 5)));
}

void EngineV3Test::leafOutFromWarmth()
{
    // G = 1: the first day warmer than the base by a degree.
    std::vector<double> t(365, 2.0);
    t[80] = 6.5; // day 81, 1.5 degrees above the base of 5
    t[81] = 9.0;
    const WarmthLeafOut first = WarmthLeafOutDay(t, 52, 1.0, 5.0, 270);
    QVERIFY(first.day);
    QCOMPARE(*first.day, 81);
    // A warmer year leafs out no later, on every threshold.
    const std::vector<double> year = SineYear(9.0);
    std::vector<double> warmer = year;
    for (double& x : warmer)
        x += 2;
    for (double g : {50.0, 150.0, 300.0, 600.0, 1200.0}) {
        const auto normal = WarmthLeafOutDay(year, 52, g, 5.0, 270);
        const auto warm = WarmthLeafOutDay(warmer, 52, g, 5.0, 270);
        QVERIFY(normal.day && warm.day);
        QVERIFY2(*warm.day <= *normal.day,
                 qPrintable(QString("G %1: %2 after %3").arg(g).arg(*warm.day).arg(*normal.day)));
    }
    // Not reached before leaf fall: no leaf-out, and the sum reached is told.
    const WarmthLeafOut none = WarmthLeafOutDay(year, 52, 4000.0, 5.0, 270);
    QVERIFY(!none.day);
    QVERIFY(none.sum > 0 && none.sum < 4000);
    // South of the equator the sum restarts on 1 July (day 183 of a leap year).
    QCOMPARE(DegreeDayRestart(-30, 365), 182);
    QCOMPARE(DegreeDayRestart(-30, 366), 183);
    QCOMPARE(DegreeDayRestart(0, 366), 1);
    std::vector<double> south(366, 0.0);
    south[10] =
        20; // day 11: before the restart when counted from 1 July? no: 1 July to leaf fall wraps past it
    south[199] = 20; // day 200
    const WarmthLeafOut southern = WarmthLeafOutDay(south, -30, 10.0, 5.0, 100);
    QVERIFY(southern.day);
    QCOMPARE(*southern.day, 200);
}

void EngineV3Test::leafOutSeason()
{
    LeafCalendar calendar;
    calendar.leafOutStart = 110;
    calendar.leafOutEnd = 140;
    calendar.leafFallStart = 270;
    calendar.leafFallEnd = 300;
    calendar.leafAreaMin = 0.5;
    calendar.leafAreaMax = 5;
    const auto areaOn = [](const LeafSeason& season, int day) {
        return SeasonAndLeafArea(season.calendar, season.year, day).leafArea;
    };
    // An early start keeps the 30-day rise.
    const LeafSeason early = WarmthLeafSeason(calendar, 365, 95);
    QCOMPARE(areaOn(early, 94), 0.5);
    QCOMPARE(areaOn(early, 95), 0.5);
    QVERIFY(areaOn(early, 110) > 0.5 && areaOn(early, 110) < 5);
    QCOMPARE(areaOn(early, 125), 5.0);
    QCOMPARE(areaOn(early, 269), 5.0);
    QVERIFY(areaOn(early, 280) < 5);
    QCOMPARE(areaOn(early, 300), 0.5);
    // A start 20 days before leaf fall: a steeper rise that ends at leaf fall.
    const LeafSeason late = WarmthLeafSeason(calendar, 365, 250);
    QVERIFY(areaOn(late, 260) > 0.5 && areaOn(late, 260) < 5);
    QVERIFY(areaOn(late, 269) > areaOn(late, 260));
    QVERIFY(areaOn(late, 270) <= 5.0);
    QCOMPARE(areaOn(late, 240), 0.5);
    // No leaf-out: the least leaf area all year.
    const LeafSeason none = WarmthLeafSeason(calendar, 365, std::nullopt);
    for (int day = 1; day <= 365; ++day)
        QCOMPARE(areaOn(none, day), 0.5);
    // The calendar's own start gives its own season.
    const LeafSeason own = WarmthLeafSeason(calendar, 365, 110);
    const LeafYear plain = LeafYear::Of(calendar, 365);
    for (int day = 1; day <= 365; ++day)
        QCOMPARE(areaOn(own, day), SeasonAndLeafArea(calendar, plain, day).leafArea);
}

void EngineV3Test::dryAirFactor()
{
    QCOMPARE(DryAirFactor(0, 0.8), 1.0);
    QCOMPARE(DryAirFactor(0.8, 0.8), 0.5);
    QVERIFY(DryAirFactor(2.0, 0.8) < DryAirFactor(1.0, 0.8));
    QVERIFY(DryAirFactor(1.0, 2.0) > DryAirFactor(1.0, 0.5));
}

QTEST_APPLESS_MAIN(EngineV3Test)
#include "test_engine_v3.moc"
