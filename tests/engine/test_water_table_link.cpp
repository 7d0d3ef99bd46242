// The water-table link: its tabulated steady flux against an independent
// shooting solution, its signs and bounds, and a transfer that stops at
// equilibrium with the table.

#include "engine_fixture.h"

#include "processes/soil_layer.h"
#include "processes/water_table.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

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

} // namespace

class WaterTableLinkTest : public QObject {
    Q_OBJECT
private slots:
    void agreesWithShooting_data();
    void agreesWithShooting();
    void signsAndLimits_data();
    void signsAndLimits();
    void transferStopsAtEquilibrium();
};

void WaterTableLinkTest::agreesWithShooting_data()
{
    QTest::addColumn<QString>("soil");
    QTest::addColumn<double>("gap");
    QTest::addColumn<double>("factor");
    for (const char* soil : {"loam table", "default curve", "sand"})
        for (double gap : {30.0, 250.0, 2500.0})
            QTest::addRow("%s, %g cm", soil, gap) << QString(soil) << gap << 1.0;
    QTest::newRow("loam table, 180 cm, factor 0.2") << QString("loam table") << 180.0 << 0.2;
}

void WaterTableLinkTest::agreesWithShooting()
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

void WaterTableLinkTest::signsAndLimits_data()
{
    QTest::addColumn<QString>("soil");
    QTest::addColumn<double>("gap");
    QTest::addColumn<double>("factor");
    QTest::newRow("loam, 2 m") << QString("loam table") << 200.0 << 1.0;
    QTest::newRow("default curve, 50 cm") << QString("default curve") << 50.0 << 1.0;
    QTest::newRow("sand, 100 m") << QString("sand") << 1e4 << 0.5;
}

void WaterTableLinkTest::signsAndLimits()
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

void WaterTableLinkTest::transferStopsAtEquilibrium()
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

QTEST_APPLESS_MAIN(WaterTableLinkTest)
#include "test_water_table_link.moc"
