// A water table under the profile in whole runs: equilibrium with the
// table, a table far down against free drainage, the bottom drain factor,
// capillary rise making DRAINAGE negative, and the layering of a profile
// over a table under 40 generated years.

#include "model_section_runs.h"

#include <QtTest>

#include <cmath>

using namespace quilvan;
using namespace quilvan::sectiontest;

class WaterTableRunsTest : public QObject {
    Q_OBJECT
private slots:
    void atEquilibrium();
    void deepTableIsFreeDrainage();
    void capillaryRiseMakesDrainageNegative();
    void layeringOverATable();
};

void WaterTableRunsTest::atEquilibrium()
{
    // No rain, no leaves, no soil evaporation, every layer holding the water
    // whose suction is its centre's height above a table 2 m down.
    ClimateShape dry;
    dry.dailyRain = 0.0;
    EngineCase c = LoamCase(3, dry);
    RemoveSinks(c);
    const double table = 200;
    c = WithSection(c, {"water_table_depth_cm = 200"});
    const auto input = Interpret(c);
    QVERIFY(input);
    double top = 0;
    std::vector<double> start;
    for (std::size_t i = 0; i < input->parameters.layers.size(); ++i) {
        const SoilLayer& layer = input->parameters.layers[i];
        const double height = table - (top + 0.5 * layer.thickness);
        start.push_back(layer.retention.WaterContentAt(height) * layer.thickness);
        c.dataSet.InitialWater[i] = Text(start.back());
        top += layer.thickness;
    }
    const auto run = Run(c, true);
    QVERIFY2(run, run ? "" : run.error().Line().c_str());
    QVERIFY2(std::fabs(Annual(*run)[R::Drainage]) <= 1e-6,
             qPrintable(QString::number(Annual(*run)[R::Drainage])));
    QVERIFY(std::fabs(Annual(*run)[R::FluxBetween]) <= 1e-6);
    const DayRecord& last = run->years[0].days.back();
    for (std::size_t i = 0; i < start.size(); ++i)
        QVERIFY2(std::fabs(last.water[i] - start[i]) <= 1e-6,
                 qPrintable(QString("layer %1: %2 -> %3").arg(i + 1).arg(start[i]).arg(last.water[i])));
    // Out of equilibrium the same column does exchange water with the table.
    c.dataSet.InitialWater[2] = Text(0.40 * 30);
    const auto moving = Run(c);
    QVERIFY(moving);
    QVERIFY(Annual(*moving)[R::Drainage] > 0.01);
}

void WaterTableRunsTest::deepTableIsFreeDrainage()
{
    for (int n : {1, 4}) {
        const EngineCase c = LoamCase(n);
        const auto free = Run(c);
        const auto deep =
            Run(WithSection(c, {QString("water_table_depth_cm = %1").arg(ProfileDepth(c) + 1e4)}));
        QVERIFY(free && deep);
        const double a = Annual(*free)[R::Drainage];
        const double b = Annual(*deep)[R::Drainage];
        QVERIFY2(a > 1 && std::fabs(b - a) <= 0.02 * a,
                 qPrintable(QString("%1 layers: %2 and %3").arg(n).arg(a).arg(b)));
    }
    // The bottom drain factor scales free drainage; 0 closes the bottom.
    const EngineCase c = LoamCase(2);
    const auto closed = Run(WithSection(c, {"bottom_drain_factor = 0"}));
    const auto half = Run(WithSection(c, {"bottom_drain_factor = 0.5"}));
    const auto free = Run(c);
    QVERIFY(closed && half && free);
    QCOMPARE(Annual(*closed)[R::Drainage], 0.0);
    QVERIFY(Annual(*half)[R::Drainage] > 0 && Annual(*half)[R::Drainage] < Annual(*free)[R::Drainage]);
    const auto closedTable = Run(WithSection(c, {"water_table_depth_cm = 100", "bottom_drain_factor = 0"}));
    QVERIFY(closedTable);
    QCOMPARE(Annual(*closedTable)[R::Drainage], 0.0);
}

void WaterTableRunsTest::capillaryRiseMakesDrainageNegative()
{
    // A dry year over a table 40 cm below a dry profile: the table lifts water.
    ClimateShape dry;
    dry.dailyRain = 0.0;
    EngineCase c = LoamCase(2, dry);
    c.dataSet.InitialWater[0] = Text(0.12 * 10);
    c.dataSet.InitialWater[1] = Text(0.12 * 20);
    const auto run = Run(WithSection(c, {"water_table_depth_cm = 70"}), true);
    QVERIFY2(run, run ? "" : run.error().Line().c_str());
    const BudgetBlock& year = Annual(*run);
    QVERIFY2(year[R::Drainage] < -1, qPrintable(QString::number(year[R::Drainage])));
    QCOMPARE(year[R::Outflow], year[R::Runoff] + year[R::Drainage]);
    QVERIFY(year[R::Outflow] < 0);
    for (const DayRecord& day : run->years[0].days)
        QVERIFY(day.water[1] <= 0.45 * 20 + 1e-9);
}

void WaterTableRunsTest::layeringOverATable()
{
    // One soil to 150 cm as 3 and as 5 layers over a table at 2 m, under 40
    // years of the lowland station's generated weather. The roots follow
    // depth (roots in every layer), not the layers: with RootPercent over
    // layers 1 and 2 the root zone would be 100 cm deep in one profile and
    // 60 cm in the other.
    const std::vector<ClimateBlockRows> years = GeneratedYears(1961, 40);
    std::array<double, 2> drainage{};
    for (int k = 0; k < 2; ++k) {
        const int n = k == 0 ? 3 : 5;
        EngineCase c = LoamCase(n);
        SetClimateBlocks(c, years);
        for (int i = 0; i < n; ++i) {
            const auto layer = static_cast<std::size_t>(i);
            c.dataSet.LayerThickness[layer] = Text(150.0 / n);
            c.dataSet.InitialWater[layer] = Text(0.30 * 150.0 / n);
            c.dataSet.SatConductivity[layer] = "20";
        }
        const auto run = Run(WithSection(c, {"water_table_depth_cm = 200", "root_beta = 0.966"}));
        QVERIFY2(run, run ? "" : run.error().Line().c_str());
        QCOMPARE(run->years.size(), std::size_t(40));
        drainage[static_cast<std::size_t>(k)] = Sum(*run, R::Drainage) / 40;
    }
    qInfo("mean annual DRAINAGE over 40 years, table at 2 m: 3 layers %.3f cm, 5 layers %.3f cm", drainage[0],
          drainage[1]);
    const double miss = std::fabs(drainage[0] - drainage[1]);
    QVERIFY2(miss <= 0.5 || miss <= 0.1 * std::fabs(drainage[1]),
             qPrintable(QString("%1 and %2").arg(drainage[0]).arg(drainage[1])));
}

QTEST_APPLESS_MAIN(WaterTableRunsTest)
#include "test_water_table_runs.moc"
