// The optional processes of the model section: roots in every layer, the
// water-table link, the day's temperature range, leaf-out from warmth and
// stomata that respond to dry air, each on its own, and the section's reader.

#include "engine_fixture.h"

#include "input/model_section.h"
#include "processes/air_properties.h"
#include "processes/dry_air_stomata.h"
#include "processes/leaf_out.h"
#include "processes/root_uptake.h"
#include "processes/soil_layer.h"
#include "processes/temperature_range.h"
#include "processes/water_table.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace quilvan;

namespace {

// The steady flux between a suction and a table gap cm below it by
// shooting, independently of the link's quadrature: from the table up,
// ds/dy = 1 - q / (f K(s)) with s = 0 at the table, and q is the flux that
// brings s at height gap to the suction. K is read from a fine table of the
// soil's own conductivity (40,000 suctions a run).
class ShootingLink {
public:
    ShootingLink(const Layer& layer, double factor) : m_factor(factor)
    {
        const double high = std::max(layer.retention->Suction(0), 1.0);
        m_lnLow = std::log(1e-7);
        m_step = (std::log(high) - m_lnLow) / (kFine - 1);
        for (int i = 0; i < kFine; ++i) {
            const double s = std::exp(m_lnLow + m_step * i);
            const double theta = layer.retention->WaterContentAt(s);
            const double se = std::clamp((theta - layer.residual) / layer.poreSpan, 0.0, 1.0);
            m_k.push_back(factor * layer.satConductivity * std::pow(se, layer.exponent));
        }
    }

    double Conductivity(double s) const
    {
        if (!(s > 0))
            return m_k.front();
        const double x = (std::log(s) - m_lnLow) / m_step;
        if (x <= 0)
            return m_k.front();
        if (x >= kFine - 1)
            return m_k.back();
        const auto i = static_cast<std::size_t>(x);
        const double t = x - static_cast<double>(i);
        return m_k[i] + t * (m_k[i + 1] - m_k[i]);
    }

    // s at height gap above the table for flux q; infinite when the soil
    // dries out before it.
    double SuctionAtHeight(double q, double gap) const
    {
        const auto rate = [&](double s) {
            const double k = Conductivity(std::max(s, 0.0));
            return k > 0 ? 1 - q / k : (q < 0 ? 1e30 : -1e30);
        };
        const auto rk4 = [&](double s, double dy) {
            const double k1 = rate(s);
            const double k2 = rate(s + 0.5 * dy * k1);
            const double k3 = rate(s + 0.5 * dy * k2);
            const double k4 = rate(s + dy * k3);
            return std::max(0.0, s + dy / 6 * (k1 + 2 * k2 + 2 * k3 + k4));
        };
        double y = 0;
        double s = 0;
        double dy = gap / 1000;
        while (y < gap) {
            dy = std::min(dy, gap - y);
            const double whole = rk4(s, dy);
            const double halves = rk4(rk4(s, 0.5 * dy), 0.5 * dy);
            if (std::fabs(whole - halves) > 1e-9 * std::max(1.0, halves) && dy > 1e-12 * gap) {
                dy *= 0.5;
                continue;
            }
            s = halves;
            y += dy;
            if (!(s < 1e9))
                return std::numeric_limits<double>::infinity();
            dy *= 1.5;
        }
        return s;
    }

    // To a part in 1e8: far finer than the 0.5 % the table is held to.
    double Flux(double suction, double gap) const
    {
        if (suction < gap) {
            double low = 0;
            double high = Conductivity(suction);
            while (high - low > 1e-8 * high) {
                const double middle = 0.5 * (low + high);
                // The larger q, the lower the suction it leaves at the gap.
                if (SuctionAtHeight(middle, gap) > suction)
                    low = middle;
                else
                    high = middle;
            }
            return 0.5 * (low + high);
        }
        // Rising: bisection in ln(-q).
        double low = std::log(1e-30 * m_k.front());
        double high = std::log(4 * m_k.front() * suction / gap);
        while (high - low > 1e-8) {
            const double middle = 0.5 * (low + high);
            if (SuctionAtHeight(-std::exp(middle), gap) > suction)
                high = middle;
            else
                low = middle;
        }
        return -std::exp(0.5 * (low + high));
    }

private:
    static constexpr int kFine = 40000;
    double m_factor;
    double m_lnLow;
    double m_step;
    std::vector<double> m_k;
};

// The bottom layer of a loam case, its retention curve and conductivity as
// the run would have them; the case must outlive the layer.
struct LinkCase {
    ModelInput input;
    std::vector<Layer> layers;
    const Layer& Bottom() const { return layers.back(); }
};

std::unique_ptr<LinkCase> MakeLinkCase(const QString& soil)
{
    EngineCase c = LoamCase(1);
    if (soil == "default curve") {
        for (std::size_t j = 0; j < kSoilWaterSlots; ++j)
            c.dataSet.SoilWater[j][0] = c.dataSet.SoilWaterPotential[j][0] = "N/A";
    } else if (soil == "sand") {
        c.dataSet.SatConductivity[0] = "300";
        c.dataSet.UnsatConductivityExponent = "4.5";
    }
    auto input = Interpret(c);
    if (!input)
        return nullptr;
    auto link = std::make_unique<LinkCase>();
    link->input = std::move(*input);
    link->layers = MakeLayers(link->input.parameters);
    return link;
}

std::vector<std::string> Lines(const QStringList& lines)
{
    std::vector<std::string> out;
    for (const QString& line : lines)
        out.push_back(line.toStdString());
    return out;
}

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
    void waterTableAgreesWithShooting_data();
    void waterTableAgreesWithShooting();
    void waterTableSignsAndLimits_data();
    void waterTableSignsAndLimits();
    void waterTableTransferStopsAtEquilibrium();
    void temperatureRangeOfZeroIsTheMeanTemperature();
    void temperatureRangeFao56Example18();
    void leafOutFromWarmth();
    void leafOutSeason();
    void dryAirFactor();
    void modelSectionReads();
    void modelSectionRefuses_data();
    void modelSectionRefuses();
    void modelValueForOneKey();
    void setModelKey();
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

void EngineV3Test::waterTableAgreesWithShooting_data()
{
    QTest::addColumn<QString>("soil");
    QTest::addColumn<double>("gap");
    QTest::addColumn<double>("factor");
    for (const char* soil : {"loam table", "default curve", "sand"})
        for (double gap : {30.0, 250.0, 2500.0})
            QTest::addRow("%s, %g cm", soil, gap) << QString(soil) << gap << 1.0;
    QTest::newRow("loam table, 180 cm, factor 0.2") << QString("loam table") << 180.0 << 0.2;
}

void EngineV3Test::waterTableAgreesWithShooting()
{
    QFETCH(QString, soil);
    QFETCH(double, gap);
    QFETCH(double, factor);
    const auto c = MakeLinkCase(soil);
    QVERIFY(c);
    const Layer& layer = c->Bottom();
    const WaterTableLink link(layer, gap, factor);
    const ShootingLink shooting(layer, factor);
    QCOMPARE(link.Suctions().size(), WaterTableLink::kNodes);
    QVERIFY(link.Suctions().size() >= 200);
    // Suctions between the table's nodes, from wet to where the soil has
    // all but stopped conducting.
    double worst = 0;
    QString where;
    for (int k = 0; k < 40; ++k) {
        const double s = 0.013 * std::pow(10.0, 0.17 * k);
        if (s > layer.retention->Suction(0) || shooting.Conductivity(s) < 1e-12 * layer.satConductivity)
            break;
        const double expected = shooting.Flux(s, gap);
        const double q = link.Flux(s);
        const double miss = std::fabs(q - expected) / std::max(std::fabs(expected), 1e-300);
        if (miss > worst) {
            worst = miss;
            where =
                QString("s %1: table %2, shooting %3").arg(s).arg(q, 0, 'g', 10).arg(expected, 0, 'g', 10);
        }
    }
    QVERIFY2(worst <= 0.005, qPrintable(QString("%1 (%2)").arg(worst).arg(where)));
}

void EngineV3Test::waterTableSignsAndLimits_data()
{
    QTest::addColumn<QString>("soil");
    QTest::addColumn<double>("gap");
    QTest::addColumn<double>("factor");
    QTest::newRow("loam, 2 m") << QString("loam table") << 200.0 << 1.0;
    QTest::newRow("default curve, 50 cm") << QString("default curve") << 50.0 << 1.0;
    QTest::newRow("sand, 100 m") << QString("sand") << 1e4 << 0.5;
}

void EngineV3Test::waterTableSignsAndLimits()
{
    QFETCH(QString, soil);
    QFETCH(double, gap);
    QFETCH(double, factor);
    const auto c = MakeLinkCase(soil);
    QVERIFY(c);
    const Layer& layer = c->Bottom();
    const WaterTableLink link(layer, gap, factor);
    QCOMPARE(link.Flux(gap), 0.0);
    double previous = std::numeric_limits<double>::infinity();
    for (int k = 0; k <= 4000; ++k) {
        const double s = 1e-4 * std::pow(10.0, 0.0025 * k);
        const double q = link.Flux(s);
        // Wetter soil sends more water down (or lifts less).
        QVERIFY2(q <= previous, qPrintable(QString("s %1: %2 after %3").arg(s).arg(q).arg(previous)));
        previous = q;
        const double theta = layer.retention->WaterContentAt(s);
        const double k0 = factor * layer.Conductivity(theta * layer.thickness);
        // Below the gap q lies between 0 and f K (to the table's 0.5 %).
        if (s < gap)
            QVERIFY2((q > 0 && q <= k0 * (1 + 0.005)) || k0 == 0,
                     qPrintable(QString("s %1: q %2, f K %3").arg(s).arg(q).arg(k0)));
        else if (s > gap)
            QVERIFY2(q <= 0, qPrintable(QString("s %1: q %2").arg(s).arg(q)));
    }
    // A closed bottom passes nothing.
    const WaterTableLink closed(layer, gap, 0.0);
    QCOMPARE(closed.Flux(1.0), 0.0);
    QCOMPARE(closed.Flux(1e5), 0.0);
    QCOMPARE(closed.Transfer(0.3 * layer.thickness, 10.0, 1.0 / 24), 0.0);
}

void EngineV3Test::waterTableTransferStopsAtEquilibrium()
{
    const auto c = MakeLinkCase("loam table");
    QVERIFY(c);
    const Layer& layer = c->Bottom();
    const double gap = 120;
    const WaterTableLink link(layer, gap, 1.0);
    const double equilibrium = layer.retention->WaterContentAt(gap) * layer.thickness;
    // From wet and from dry, a whole day in one step: the layer may reach
    // equilibrium with the table but never pass it.
    for (double start : {0.44 * layer.thickness, 0.40 * layer.thickness, 0.12 * layer.thickness}) {
        const double suction = layer.Suction(start);
        const double moved = link.Transfer(start, suction, 1.0);
        const double left = start - moved;
        QVERIFY(left >= layer.residualWater && left <= layer.fullWater);
        if (start > equilibrium)
            QVERIFY2(moved > 0 && left >= equilibrium - 1e-12,
                     qPrintable(QString("%1 -> %2, equilibrium %3").arg(start).arg(left).arg(equilibrium)));
        else
            QVERIFY2(moved < 0 && left <= equilibrium + 1e-12,
                     qPrintable(QString("%1 -> %2, equilibrium %3").arg(start).arg(left).arg(equilibrium)));
    }
    // At equilibrium nothing moves.
    QVERIFY(std::fabs(link.Transfer(equilibrium, layer.Suction(equilibrium), 1.0)) <= 1e-12);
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

void EngineV3Test::modelSectionReads()
{
    const auto lines = Lines({"# processes of the lowland plot", "root_beta = 0.966", "",
                              "water_table_depth_cm=250", "  bottom_drain_factor   =  0.5  ",
                              "temperature_range_C = 6 7 8.5 10 11 11 11 10.5 9 7.5 6 5.5",
                              "leaf_out_degree_days = 180", "degree_day_base_C = 4.5", "vpd_half_kPa = 0.9"});
    const auto options = ParseModelSection(lines, 1000, 150);
    QVERIFY2(options, options ? "" : options.error().Line().c_str());
    QCOMPARE(*options->rootBeta, 0.966);
    QCOMPARE(*options->waterTableDepth, 250.0);
    QCOMPARE(options->bottomDrainFactor, 0.5);
    QCOMPARE((*options->temperatureRange)[2], 8.5);
    QCOMPARE((*options->temperatureRange)[11], 5.5);
    QCOMPARE(*options->leafOutDegreeDays, 180.0);
    QCOMPARE(options->degreeDayBase, 4.5);
    QCOMPARE(*options->vpdHalf, 0.9);
    QVERIFY(options->RootsInEveryLayer() && options->WaterTable() && options->TemperatureRange() &&
            options->LeafOutFromWarmth() && options->DryAirStomata());
    // Commas part the twelve numbers as well.
    const auto commas =
        ParseModelSection(Lines({"temperature_range_C = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12"}), 0, 0);
    QVERIFY(commas);
    QCOMPARE((*commas->temperatureRange)[11], 12.0);
    // An empty section, or one of comments, switches nothing on.
    const auto empty = ParseModelSection(Lines({"", "# nothing yet"}), 0, 100);
    QVERIFY(empty);
    QVERIFY(!empty->RootsInEveryLayer() && !empty->WaterTable() && !empty->TemperatureRange() &&
            !empty->LeafOutFromWarmth() && !empty->DryAirStomata());
    QCOMPARE(empty->bottomDrainFactor, 1.0);
    QCOMPARE(empty->degreeDayBase, 5.0);
    // A range of 0 in every month is no range.
    const auto zero = ParseModelSection(Lines({"temperature_range_C = 0 0 0 0 0 0 0 0 0 0 0 0"}), 0, 0);
    QVERIFY(zero && zero->temperatureRange && !zero->TemperatureRange());
    // The table may lie at the bottom of the profile itself.
    QVERIFY(ParseModelSection(Lines({"water_table_depth_cm = 150"}), 0, 150));
}

void EngineV3Test::modelSectionRefuses_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // The section starts on line 801 of the file.
    QTest::newRow("no equals sign") << QStringList{"root_beta 0.9"} << 340
                                    << "line 801: \"root_beta 0.9\": not key = value";
    QTest::newRow("no key") << QStringList{"# roots", "= 0.9"} << 340
                            << "line 802: \"= 0.9\": not key = value";
    QTest::newRow("unknown key")
        << QStringList{"root_depth = 90"} << 341
        << "line 801: unknown key \"root_depth\" (the model section takes root_beta, water_table_depth_cm, "
           "bottom_drain_factor, temperature_range_C, leaf_out_degree_days, degree_day_base_C, vpd_half_kPa)";
    QTest::newRow("keys are written as documented")
        << QStringList{"Root_Beta = 0.9"} << 341
        << "line 801: unknown key \"Root_Beta\" (the model section takes root_beta, water_table_depth_cm, "
           "bottom_drain_factor, temperature_range_C, leaf_out_degree_days, degree_day_base_C, vpd_half_kPa)";
    QTest::newRow("repeated key") << QStringList{"root_beta = 0.9", "", "root_beta = 0.95"} << 342
                                  << "line 803: root_beta given again (first on line 801)";
    QTest::newRow("beta 1") << QStringList{"root_beta = 1"} << 343
                            << "line 801: root_beta \"1\": must be in (0, 1) per cm";
    QTest::newRow("beta 0") << QStringList{"root_beta = 0"} << 343
                            << "line 801: root_beta \"0\": must be in (0, 1) per cm";
    QTest::newRow("beta no number") << QStringList{"root_beta = high"} << 343
                                    << "line 801: root_beta \"high\": not a number";
    QTest::newRow("beta N/A") << QStringList{"root_beta = N/A"} << 343
                              << "line 801: root_beta \"N/A\": not a number";
    QTest::newRow("beta empty") << QStringList{"root_beta ="} << 343 << "line 801: root_beta \"\": no value";
    QTest::newRow("beta decimal comma")
        << QStringList{"root_beta = 0,96"} << 343 << "line 801: root_beta \"0,96\": not a number";
    QTest::newRow("beta two numbers")
        << QStringList{"root_beta = 0.9 0.95"} << 343 << "line 801: root_beta \"0.9 0.95\": not a number";
    QTest::newRow("beta with a comment") << QStringList{"root_beta = 0.9 # forest"} << 343
                                         << "line 801: root_beta \"0.9 # forest\": not a number";
    QTest::newRow("table above the profile's bottom")
        << QStringList{"water_table_depth_cm = 120"} << 344
        << "line 801: water_table_depth_cm \"120\": must be at least the depth of the soil profile, 150 cm";
    QTest::newRow("table too deep") << QStringList{"water_table_depth_cm = 200000"} << 344
                                    << "line 801: water_table_depth_cm \"200000\": must be in (0, 100000] cm";
    QTest::newRow("table negative") << QStringList{"water_table_depth_cm = -300"} << 344
                                    << "line 801: water_table_depth_cm \"-300\": must be in (0, 100000] cm";
    QTest::newRow("drain factor") << QStringList{"bottom_drain_factor = 1.5"} << 345
                                  << "line 801: bottom_drain_factor \"1.5\": must be in [0, 1]";
    QTest::newRow("range count")
        << QStringList{"temperature_range_C = 8 9 10"} << 346
        << "line 801: temperature_range_C \"8 9 10\": 3 numbers, expected 12 (January "
           "to December)";
    QTest::newRow("range of a month")
        << QStringList{"temperature_range_C = 6 7 45 10 11 11 11 10 9 7 6 5"} << 346
        << "line 801: temperature_range_C March \"45\": must be in [0, 40] degrees C";
    QTest::newRow("range no number") << QStringList{"temperature_range_C = 6 7 8 10 11 11 11 10 9 7 6 x"}
                                     << 346 << "line 801: temperature_range_C December \"x\": not a number";
    QTest::newRow("range empty item") << QStringList{"temperature_range_C = 6,7,8,10,11,,11,10,9,7,6,5"}
                                      << 346 << "line 801: temperature_range_C June \"\": not a number";
    QTest::newRow("degree days 0")
        << QStringList{"leaf_out_degree_days = 0"} << 347
        << "line 801: leaf_out_degree_days \"0\": must be in (0, 5000] degree days";
    QTest::newRow("degree day base") << QStringList{"degree_day_base_C = 25"} << 348
                                     << "line 801: degree_day_base_C \"25\": must be in [-10, 20] degrees C";
    QTest::newRow("vpd infinite") << QStringList{"vpd_half_kPa = inf"} << 349
                                  << "line 801: vpd_half_kPa \"inf\": not a number";
    QTest::newRow("vpd too large") << QStringList{"vpd_half_kPa = 11"} << 349
                                   << "line 801: vpd_half_kPa \"11\": must be in (0, 10] kPa";
    // The first problem is the one told.
    QTest::newRow("first problem") << QStringList{"root_beta = 0.9", "vpd_half_kPa = 0", "root_beta = 2"}
                                   << 349 << "line 802: vpd_half_kPa \"0\": must be in (0, 10] kPa";
}

void EngineV3Test::modelSectionRefuses()
{
    QFETCH(QStringList, lines);
    QFETCH(int, code);
    QFETCH(QString, message);
    const auto options = ParseModelSection(Lines(lines), 801, 150);
    QVERIFY(!options);
    QCOMPARE(options.error().code, code);
    QCOMPARE(static_cast<int>(options.error().Exit()), 3);
    QCOMPARE(QString::fromStdString(options.error().text), message);
    // Without a file the section's own lines are counted.
    const auto inMemory = ParseModelSection(Lines(lines), 0, 150);
    QVERIFY(!inMemory);
    QVERIFY(QString::fromStdString(inMemory.error().text).startsWith("model section line "));
}

void EngineV3Test::modelValueForOneKey()
{
    const auto beta = ModelValue("root_beta", "0.966");
    QVERIFY(beta);
    QCOMPARE(beta->front(), 0.966);
    QCOMPARE(QString::fromStdString(ModelValue("root_beta", "1.2").error()),
             "root_beta \"1.2\": must be in (0, 1) per cm");
    QCOMPARE(
        QString::fromStdString(ModelValue("rootbeta", "0.9").error()),
        "unknown model key \"rootbeta\" (the keys are root_beta, water_table_depth_cm, bottom_drain_factor, "
        "temperature_range_C, leaf_out_degree_days, degree_day_base_C, vpd_half_kPa)");
    const auto range = ModelValue("temperature_range_C", "1 2 3 4 5 6 7 8 9 10 11 12");
    QVERIFY(range);
    QCOMPARE(range->size(), std::size_t(12));
    for (const ModelKey& key : ModelKeys()) {
        QVERIFY(FindModelKey(key.name) == &key);
        QVERIFY(!key.caption.empty());
        QVERIFY(key.code >= 343 && key.code <= 349);
    }
}

void EngineV3Test::setModelKey()
{
    std::vector<std::string> lines = Lines({"# plot 7", "root_beta = 0.9"});
    SetModelKey(lines, "root_beta", "0.966");
    SetModelKey(lines, "vpd_half_kPa", "0.8");
    QCOMPARE(lines, Lines({"# plot 7", "root_beta = 0.966", "vpd_half_kPa = 0.8"}));
    SetModelKey(lines, "root_beta", "");
    QCOMPARE(lines, Lines({"# plot 7", "vpd_half_kPa = 0.8"}));
    const auto options = ParseModelSection(lines, 0, 100);
    QVERIFY(options && options->vpdHalf && !options->rootBeta);
}

QTEST_APPLESS_MAIN(EngineV3Test)
#include "test_engine_v3.moc"
