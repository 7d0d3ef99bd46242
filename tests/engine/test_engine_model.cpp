// The model's physics: conservation over many random parameter sets, the
// limiting cases, the monotonic responses and the textbook reference values.

#include "engine_fixture.h"
#include "repository_case.h"

#include "processes/air_properties.h"
#include "processes/retention_curve.h"
#include "processes/soil_water.h"
#include "processes/solar_day.h"
#include "run/budget_file.h"
#include "run/water_budget.h"

#include "common/usable_cores.h"
#include "data/data_file.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <optional>
#include <thread>

using namespace quilvan;

namespace {

using R = BudgetQuantity;

constexpr double kDegree = std::numbers::pi / 180.0;

// The relative tolerance of a block's balance.
double BalanceLimit(const BudgetBlock& block)
{
    return 1e-9 * std::max(1.0, block[R::Precipitation] + block.soilStart + block.canopyStart);
}

// No energy for evaporation and no leaves: nothing leaves the soil but by drainage.
void RemoveSinks(EngineCase& c)
{
    c.dataSet.MinLeafAreaIndex = "0";
    c.dataSet.MaxLeafAreaIndex = "0";
    c.dataSet.SoilNetFluxVariation = "0";
    for (int r = 0; r < c.climateLines - 2; ++r)
        c.dataSet.ClimateTable[static_cast<std::size_t>(r)][2] = "0";
}

} // namespace

class EngineModelTest : public QObject {
    Q_OBJECT
private slots:
    void balanceHoldsOnRandomParameterSets();
    void noRain();
    void heavyRainOnSaturatedSoil();
    void noLeaves();
    void outflowGrowsWithRain();
    void oneDayResponses_data();
    void oneDayResponses();
    void capillaryRise();
    void dryLimits();
    void hydrostaticEquilibriumHolds();
    void freeDrainageIsExactOverSubSteps();
    void penmanMonteithFao56Example18();
    void beamRatioReferences_data();
    void beamRatioReferences();
    void beamRatioTableGivesTheSumItself();
    void beamRatioIsTheMidpointSum();
    void tiltFactorSymmetryAndLevelGround();
    void wholeChainFao56Example18();
    void runsAreDeterministic();
    void soilLoopCompiledForAnyProcessorGivesTheSameBits_data();
    void soilLoopCompiledForAnyProcessorGivesTheSameBits();
    void monthsAgreeWithTheCurveTakenAtEveryStep_data();
    void monthsAgreeWithTheCurveTakenAtEveryStep();
    void retentionCurve_data();
    void retentionCurve();
    void piecesFollowTheCurve();
    void curveExpIsWithinTwoUnitsInTheLastPlace();
    void retentionTableCleaning();
    void inverseRetentionIsSmallestWaterContent();
    void budgetCheckRefusesABudgetThatDoesNotClose();
    void dayChecksStopTheRun();
};

void EngineModelTest::balanceHoldsOnRandomParameterSets()
{
    // The sets run on threads that each take the next one as they finish (a
    // thin permeable set takes a thousand times longer than most); the sets
    // are drawn in order, and every check is made here, on the test's thread,
    // in the order of the sets.
    std::mt19937 rng(20240601u);
    constexpr int kSets = 1000;
    std::mutex mutex;
    std::condition_variable finished;
    int next = 0;
    std::vector<std::optional<EngineRun>> runs(kSets);
    std::vector<std::jthread> threads;
    for (int t = 0; t < UsableCores(); ++t)
        threads.emplace_back([&] {
            for (;;) {
                EngineCase c;
                int k = 0;
                {
                    const std::lock_guard lock(mutex);
                    if (next == kSets)
                        return;
                    k = next++;
                    c = RandomCase(rng);
                }
                EngineRun run = Simulate(c);
                {
                    const std::lock_guard lock(mutex);
                    runs[static_cast<std::size_t>(k)] = std::move(run);
                }
                finished.notify_all();
            }
        });
    for (int set = 0; set < kSets; ++set) {
        EngineRun run;
        {
            std::unique_lock lock(mutex);
            finished.wait(lock, [&] { return runs[static_cast<std::size_t>(set)].has_value(); });
            run = std::move(*runs[static_cast<std::size_t>(set)]);
            runs[static_cast<std::size_t>(set)].reset();
        }
        if (run.failure)
            QFAIL(
                qPrintable(QString("set %1: %2").arg(set).arg(QString::fromStdString(run.failure->Line()))));
        const int n = static_cast<int>(run.input.parameters.layers.size());
        const auto failure = CheckWaterBudget(run.budget, n);
        if (failure)
            QFAIL(qPrintable(QString("set %1: %2").arg(set).arg(QString::fromStdString(failure->Line()))));
        // Messages are formatted only on failure: a million passing checks run here.
        auto fail = [&](const QString& what) { return QString("set %1: %2").arg(set).arg(what); };
        for (int b = 0; b < kBudgetBlocks; ++b) {
            const BudgetBlock& k = run.budget.blocks[static_cast<std::size_t>(b)];
            const double balance = k[R::Precipitation] - k[R::TotalEt] - k[R::Outflow] -
                                   (k[R::SoilStorage] - k.soilStart) - (k[R::IntercepStore] - k.canopyStart);
            const bool closes =
                std::fabs(k[R::Balance]) <= BalanceLimit(k) && std::fabs(balance) <= BalanceLimit(k) &&
                std::fabs(k[R::Transpiration] - (k[R::RootUptake1] + k[R::RootUptake2])) <= 1e-12 &&
                std::fabs(k[R::EtPlant] - (k[R::InterceptEt] + k[R::Transpiration])) <= 1e-12 &&
                std::fabs(k[R::TotalEt] - (k[R::InterceptEt] + k[R::Transpiration] + k[R::SoilEvap])) <=
                    1e-12 &&
                std::fabs(k[R::Outflow] - (k[R::Runoff] + k[R::Drainage])) <= 1e-12;
            if (!closes)
                QFAIL(qPrintable(fail(QString("block %1 does not close").arg(b + 1))));
            if ((n == 1 && (k[R::FluxBetween] != 0 || k[R::RootUptake2] != 0)) ||
                (n <= 2 && k[R::NetRzDrain] != k[R::Drainage]))
                QFAIL(qPrintable(fail(QString("block %1: rows of missing layers").arg(b + 1))));
        }
        for (const DayRecord& day : run.days) {
            if (!(day.canopyStore >= 0))
                QFAIL(qPrintable(fail(QString("day %1: canopy %2").arg(day.record).arg(day.canopyStore))));
            for (int i = 0; i < n; ++i) {
                const auto& layer = run.input.parameters.layers[static_cast<std::size_t>(i)];
                const double w = day.water[static_cast<std::size_t>(i)];
                if (!(w >= -1e-9 && w <= layer.porosity * layer.thickness + 1e-9))
                    QFAIL(qPrintable(fail(QString("day %1 layer %2: %3").arg(day.record).arg(i + 1).arg(w))));
            }
        }
        // The month blocks add up to the year.
        for (R row :
             {R::Precipitation, R::Infiltration, R::TotalEt, R::Runoff, R::Drainage, R::FluxBetween}) {
            double sum = 0;
            for (int m = 0; m < 12; ++m)
                sum += run.budget.blocks[static_cast<std::size_t>(m)][row];
            if (!(std::fabs(sum - Annual(run)[row]) <= 1e-9 * std::max(1.0, std::fabs(Annual(run)[row]))))
                QFAIL(qPrintable(
                    fail(QString("months do not add up in row %1").arg(static_cast<int>(row) + 1))));
        }
        QCOMPARE(Annual(run)[R::SoilStorage], run.budget.blocks[11][R::SoilStorage]);
        QCOMPARE(Annual(run)[R::IntercepStore], run.budget.blocks[11][R::IntercepStore]);
    }
}

void EngineModelTest::noRain()
{
    ClimateShape dry;
    dry.dailyRain = 0.0;
    const EngineRun run = RunOrFail(LoamCase(4, dry));
    QVERIFY(!run.failure);
    for (const BudgetBlock& block : run.budget.blocks) {
        QCOMPARE(block[R::Infiltration], 0.0);
        QCOMPARE(block[R::Runoff], 0.0);
        QCOMPARE(block[R::InterceptEt], 0.0);
        QVERIFY(std::fabs(block[R::Balance]) <= BalanceLimit(block));
    }
    double storage = Annual(run).soilStart;
    double canopy = 0;
    for (const DayRecord& day : run.days) {
        QVERIFY2(day.soilStorage <= storage, qPrintable(QString("day %1").arg(day.record)));
        QVERIFY(day.canopyStore <= canopy);
        storage = day.soilStorage;
        canopy = day.canopyStore;
    }
    QVERIFY(Annual(run)[R::TotalEt] > 0);
    QVERIFY(Annual(run)[R::SoilStorage] < Annual(run).soilStart);
}

void EngineModelTest::heavyRainOnSaturatedSoil()
{
    double previousRunoff = -1;
    for (double rain : {10.0, 12.0, 15.0, 20.0}) {
        ClimateShape wet;
        wet.dailyRain = rain;
        EngineCase c = LoamCase(4, wet);
        for (int i = 0; i < 4; ++i)
            c.dataSet.InitialWater[static_cast<std::size_t>(i)] =
                Text(0.45 * std::stod(c.dataSet.LayerThickness[static_cast<std::size_t>(i)]));
        const EngineRun run = RunOrFail(c);
        QVERIFY(!run.failure);
        const double runoff = Annual(run)[R::Runoff];
        QVERIFY2(runoff > 0, qPrintable(QString("rain %1").arg(rain)));
        QVERIFY2(runoff > previousRunoff,
                 qPrintable(QString("rain %1: %2 after %3").arg(rain).arg(runoff).arg(previousRunoff)));
        previousRunoff = runoff;
        // The bottom layer drains at most at its saturated conductivity.
        const double ksBottom = run.input.parameters.layers.back().satConductivity;
        QVERIFY(Annual(run)[R::Drainage] <= ksBottom * 365 + 1e-9);
        for (int m = 0; m < 12; ++m) {
            const int days =
                run.input.climate
                    .monthLength[static_cast<std::size_t>(run.input.climate.CalendarMonth(m + 1) - 1)];
            QVERIFY(run.budget.blocks[static_cast<std::size_t>(m)][R::Drainage] <= ksBottom * days + 1e-9);
        }
    }
}

void EngineModelTest::noLeaves()
{
    EngineCase c = LoamCase();
    c.dataSet.MinLeafAreaIndex = "0";
    c.dataSet.MaxLeafAreaIndex = "0";
    const EngineRun run = RunOrFail(c);
    QVERIFY(!run.failure);
    for (const BudgetBlock& block : run.budget.blocks) {
        QCOMPARE(block[R::Transpiration], 0.0);
        QCOMPARE(block[R::RootUptake1], 0.0);
        QCOMPARE(block[R::RootUptake2], 0.0);
        QCOMPARE(block[R::InterceptEt], 0.0);
        QCOMPARE(block[R::IntercepStore], 0.0);
    }
    QVERIFY(Annual(run)[R::SoilEvap] > 0);
    // Leaves in winter only from bark storage: some interception, no transpiration.
    c.dataSet.MaxLeafAreaIndex = "4";
    c.dataSet.LeafOutStart = c.dataSet.LeafOutEnd = c.dataSet.LeafFallStart = c.dataSet.LeafFallEnd = "200";
    const EngineRun bare = RunOrFail(c);
    QVERIFY(!bare.failure);
    QCOMPARE(Annual(bare)[R::Transpiration], 0.0);
    QVERIFY(Annual(bare)[R::InterceptEt] > 0);
}

void EngineModelTest::outflowGrowsWithRain()
{
    double previous = -1;
    for (double scale : {0.5, 1.0, 1.5, 2.0}) {
        ClimateShape climate;
        climate.rainScale = scale;
        const EngineRun run = RunOrFail(LoamCase(4, climate));
        QVERIFY(!run.failure);
        QVERIFY2(Annual(run)[R::Outflow] >= previous, qPrintable(QString("scale %1").arg(scale)));
        previous = Annual(run)[R::Outflow];
    }
    QVERIFY(previous > 0);
}

void EngineModelTest::oneDayResponses_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("direction"); // +1: may not fall, -1: may not rise
    QTest::newRow("litter resistance lowers soil evaporation")
        << "LitterResistance" << QStringList{"0", "0.5", "2", "10", "100"} << static_cast<int>(R::SoilEvap)
        << -1;
    QTest::newRow("stomatal resistance lowers transpiration")
        << "MinStomatalResSummer" << QStringList{"0.2", "1", "2", "5", "20"}
        << static_cast<int>(R::Transpiration) << -1;
    QTest::newRow("canopy cover raises interception loss")
        << "HiddenCanopyValue" << QStringList{"5", "20", "50", "80", "100"}
        << static_cast<int>(R::InterceptEt) << 1;
}

void EngineModelTest::oneDayResponses()
{
    QFETCH(QString, field);
    QFETCH(QStringList, values);
    QFETCH(int, row);
    QFETCH(int, direction);
    // The first day of a run starting on 1 July, in full leaf, with rain.
    ClimateShape climate;
    climate.startMonth = 7;
    climate.dailyRain = 0.4;
    std::vector<double> results;
    for (const QString& value : values) {
        EngineCase c = LoamCase(4, climate);
        c.dataSet.MinLeafAreaIndex = "4";
        c.dataSet.MaxLeafAreaIndex = "4";
        c.dataSet.MinStomatalResWinter = c.dataSet.MinStomatalResSummer;
        const std::string text = value.toStdString();
        if (field == "LitterResistance")
            c.dataSet.LitterResistance = text;
        else if (field == "MinStomatalResSummer")
            c.dataSet.MinStomatalResSummer = text;
        else
            c.dataSet.HiddenCanopyValue = text;
        const EngineRun run = RunOrFail(c);
        QVERIFY(!run.failure);
        const DayRecord& day = run.days.front();
        QCOMPARE(day.dayOfYear, 182);
        const double result = row == static_cast<int>(R::SoilEvap)        ? day.soilEvap
                              : row == static_cast<int>(R::Transpiration) ? day.uptake[0] + day.uptake[1]
                                                                          : day.interceptET;
        results.push_back(result);
    }
    for (std::size_t k = 1; k < results.size(); ++k)
        QVERIFY2(direction > 0 ? results[k] >= results[k - 1] : results[k] <= results[k - 1],
                 qPrintable(QString("%1 -> %2").arg(results[k - 1]).arg(results[k])));
    // The response is there at all, not just flat.
    QVERIFY(std::fabs(results.back() - results.front()) > 1e-4);
}

void EngineModelTest::capillaryRise()
{
    ClimateShape dry;
    dry.dailyRain = 0.0;
    EngineCase c = LoamCase(4, dry);
    c.dataSet.MinLeafAreaIndex = "0";
    c.dataSet.MaxLeafAreaIndex = "0";
    c.dataSet.InitialWater = {"0.5", "8", "12", "16", "N/A"}; // theta 0.05 over 0.40
    const EngineRun run = RunOrFail(c);
    QVERIFY(!run.failure);
    QVERIFY2(run.budget.blocks[0][R::FluxBetween] < 0,
             qPrintable(QString::number(run.budget.blocks[0][R::FluxBetween])));
    QVERIFY(run.days.front().interfaceFlux[0] < 0);
    QVERIFY(Annual(run)[R::FluxBetween] < 0);
    // The water rose: layer 1 gained although nothing fell on it.
    QVERIFY(run.days.front().water[0] > 0.5);
}

void EngineModelTest::dryLimits()
{
    // Every layer at residual water: nothing can evaporate, be taken up or drain.
    ClimateShape dry;
    dry.dailyRain = 0.0;
    for (int n : {1, 3}) {
        EngineCase c = LoamCase(n, dry);
        for (int i = 0; i < n; ++i)
            c.dataSet.InitialWater[static_cast<std::size_t>(i)] =
                Text(0.05 * std::stod(c.dataSet.LayerThickness[static_cast<std::size_t>(i)]));
        const EngineRun run = RunOrFail(c);
        QVERIFY(!run.failure);
        QCOMPARE(Annual(run)[R::SoilEvap], 0.0);
        QCOMPARE(Annual(run)[R::Drainage], 0.0);
        QCOMPARE(Annual(run)[R::Transpiration], 0.0);
        QCOMPARE(Annual(run)[R::SoilStorage], Annual(run).soilStart);
    }
    // Only the bottom layer dry: it gets water from above but passes none on
    // while it stays at residual water.
    EngineCase c = LoamCase(1, dry);
    c.dataSet.InitialWater[0] = "0.4"; // below theta_r d = 0.5
    const EngineRun run = RunOrFail(c);
    QVERIFY(!run.failure);
    QCOMPARE(Annual(run)[R::Drainage], 0.0);
    QCOMPARE(Annual(run)[R::SoilEvap], 0.0);
}

void EngineModelTest::hydrostaticEquilibriumHolds()
{
    ClimateShape dry;
    dry.dailyRain = 0.0;
    EngineCase c = LoamCase(2, dry);
    RemoveSinks(c);
    c.dataSet.SatConductivity[1] = "0"; // no drainage out of the bottom
    const auto input = Interpret(c);
    QVERIFY(input);
    // Layer 1 holds suction larger by the distance between the layer centres.
    const auto& layers = input->parameters.layers;
    const double dz = 0.5 * (layers[0].thickness + layers[1].thickness);
    const double lower = 150.0;
    const double theta2 = layers[1].retention.WaterContentAt(lower);
    const double theta1 = layers[0].retention.WaterContentAt(lower + dz);
    c.dataSet.InitialWater[0] = Text(theta1 * layers[0].thickness);
    c.dataSet.InitialWater[1] = Text(theta2 * layers[1].thickness);
    const EngineRun run = RunOrFail(c);
    QVERIFY(!run.failure);
    QVERIFY2(std::fabs(Annual(run)[R::FluxBetween]) < 1e-6,
             qPrintable(QString::number(Annual(run)[R::FluxBetween])));
    QVERIFY(std::fabs(Annual(run)[R::SoilStorage] - Annual(run).soilStart) < 1e-9);
    // Out of equilibrium the same pair does exchange water.
    c.dataSet.InitialWater[0] = Text(0.40 * layers[0].thickness);
    const EngineRun moving = RunOrFail(c);
    QVERIFY(!moving.failure);
    QVERIFY(Annual(moving)[R::FluxBetween] > 0.01);
}

void EngineModelTest::freeDrainageIsExactOverSubSteps()
{
    // One layer with no sinks: the exact solution gives the same drainage
    // whatever the number of sub-steps.
    ClimateShape dry;
    dry.dailyRain = 0.0;
    std::vector<double> drainage;
    for (const char* steps : {"1", "7", "96"}) {
        for (const char* exponent : {"0.5", "1", "2.5", "4", "11"}) {
            EngineCase c = LoamCase(1, dry);
            RemoveSinks(c);
            c.dataSet.InitialWater[0] = "4.4";
            c.dataSet.ConductivityIncrements = steps;
            c.dataSet.UnsatConductivityExponent = exponent;
            const EngineRun run = RunOrFail(c);
            QVERIFY(!run.failure);
            drainage.push_back(run.budget.blocks[0][R::Drainage]);
        }
    }
    // One sub-step drains far enough to take the closed form, 96 take the
    // series for the whole exponents.
    for (std::size_t k = 5; k < drainage.size(); ++k)
        QVERIFY2(
            std::fabs(drainage[k] - drainage[k % 5]) <= 1e-9 * drainage[k % 5],
            qPrintable(QString("%1 vs %2").arg(drainage[k], 0, 'g', 17).arg(drainage[k % 5], 0, 'g', 17)));
    QVERIFY(drainage[0] > 0);
}

void EngineModelTest::penmanMonteithFao56Example18()
{
    // FAO-56 Example 18: Rn - G 13.28 MJ m-2 d-1, e_a 1.409 kPa, D 0.589 kPa,
    // T 16.9 C, P 100.1 kPa, u2 2.078 m/s, r_s 70 s/m; ET0 3.9 mm/d.
    AirProperties air = ComputeAirProperties(16.9, SaturationPressureKpa(16.9), 1.409, 100.1, 1.013e-3);
    air.deficit = 0.589;
    const double et = PenmanMonteith(air, 13.28, 208.0 / 2.078, 70.0, 1.0);
    QVERIFY2(std::fabs(et - 0.387) <= 0.002, qPrintable(QString::number(et, 'f', 5)));
    // Without a vapour deficit a wet surface evaporates at the equilibrium
    // rate, and negative energy gives nothing rather than condensation.
    AirProperties still = air;
    still.deficit = 0;
    const double equilibrium =
        still.slope * 13.28 / (still.slope + still.psychrometric) / still.latentHeat / 10.0;
    QVERIFY(std::fabs(PenmanMonteith(still, 13.28, 100.0, 0.0, 1.0) - equilibrium) < 1e-15);
    QCOMPARE(PenmanMonteith(still, -5.0, 100.0, 0.0, 1.0), 0.0);
}

void EngineModelTest::beamRatioReferences_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("aspect");
    QTest::addColumn<int>("day");
    QTest::addColumn<double>("expected");
    QTest::newRow("45N day 15 north") << 45.0 << 0.0 << 15 << 0.000;
    QTest::newRow("45N day 15 east") << 45.0 << 90.0 << 15 << 1.072;
    QTest::newRow("45N day 15 west") << 45.0 << 270.0 << 15 << 1.072;
    QTest::newRow("45N day 15 south") << 45.0 << 180.0 << 15 << 2.341;
    QTest::newRow("45N day 172 north") << 45.0 << 0.0 << 172 << 0.859;
    QTest::newRow("45N day 172 east") << 45.0 << 90.0 << 172 << 0.946;
    QTest::newRow("45N day 172 west") << 45.0 << 270.0 << 172 << 0.946;
    QTest::newRow("45N day 172 south") << 45.0 << 180.0 << 172 << 0.915;
    QTest::newRow("45S day 172 north") << -45.0 << 0.0 << 172 << 2.539;
}

void EngineModelTest::beamRatioReferences()
{
    QFETCH(double, latitude);
    QFETCH(double, aspect);
    QFETCH(int, day);
    QFETCH(double, expected);
    const SolarDay sun = ComputeSolarDay(day, 365, latitude);
    const double ratio = BeamRatio(sun, 30.0 * kDegree, (aspect - 180.0) * kDegree);
    // The references have three decimals; 0.915 is 0.91449 rounded up.
    QVERIFY2(std::fabs(ratio - expected) <= 1e-3, qPrintable(QString::number(ratio, 'f', 5)));
}

void EngineModelTest::beamRatioTableGivesTheSumItself()
{
    // Asked again, in another order and for both year lengths, the table
    // gives each day's own sum and sun to the bit; a level site stays at
    // exactly 1.
    // The thread's table, from one aspect to the next at one latitude, keeps
    // the sun's days and sums the ratios again.
    for (const double aspect : {0.0, 135.0, 270.0}) {
        BeamRatioTable& table = ThreadBeamRatios(47.5, 22.0, aspect);
        QVERIFY(table.IsFor(47.5, 22.0, aspect));
        for (int pass = 0; pass < 2; ++pass) {
            for (const int length : {366, 365}) {
                for (const int day : {length, 1, 172, 59, 60, 1}) {
                    const SolarDay sun = ComputeSolarDay(day, length, 47.5);
                    const SolarDay& kept = table.Sun(day, length);
                    QVERIFY(kept.declination == sun.declination &&
                            kept.extraterrestrial == sun.extraterrestrial);
                    const double ratio = table.Ratio(sun, day, length);
                    QVERIFY(ratio == BeamRatio(sun, 22.0 * kDegree, (aspect - 180.0) * kDegree));
                    QVERIFY(table.Tilt(sun, day, length, 0.2, 11) == TiltFactor(sun, 22.0, aspect, 0.2, 11));
                }
            }
        }
    }
    BeamRatioTable level(47.5, 0, 180);
    QVERIFY(level.Tilt(ComputeSolarDay(100, 365, 47.5), 100, 365, 0.2, 11) == 1.0);
}

// The beam ratio is summed in closed form; term by term, in long double, the
// 288 midpoints must give the same within 1e-13 of the ratio (or of 1 where
// the ratio is below it), on every kind of day: polar night and day, slopes
// facing away from the sun, steep and vertical ones.
void EngineModelTest::beamRatioIsTheMidpointSum()
{
    double worst = 0;
    QString worstCase;
    for (const double latitude : {-89.9, -66.0, -45.0, -10.0, 0.0, 23.0, 45.0, 66.6, 70.0, 89.9}) {
        for (const int day : {1, 80, 172, 266, 355}) {
            const SolarDay sun = ComputeSolarDay(day, 365, latitude);
            for (const double slope : {0.0, 5.0, 30.0, 60.0, 89.0, 90.0}) {
                for (const double aspect : {0.0, 45.0, 90.0, 135.0, 180.0, 225.0, 270.0, 315.0}) {
                    const long double beta = slope * kDegree;
                    const long double gamma = (aspect - 180.0) * kDegree;
                    const long double d = sun.declination;
                    const long double phi = sun.latitude;
                    const long double a = std::sin(d) * std::sin(phi);
                    const long double b = std::cos(d) * std::cos(phi);
                    const long double tiltA = std::sin(d) * std::sin(phi) * std::cos(beta) -
                                              std::sin(d) * std::cos(phi) * std::sin(beta) * std::cos(gamma);
                    const long double tiltB = std::cos(d) * std::cos(phi) * std::cos(beta) +
                                              std::cos(d) * std::sin(phi) * std::sin(beta) * std::cos(gamma);
                    const long double tiltC = std::cos(d) * std::sin(beta) * std::sin(gamma);
                    long double tilted = 0;
                    long double horizontal = 0;
                    for (int k = 1; k <= 288; ++k) {
                        const long double w = -sun.sunsetAngle + (k - 0.5L) * 2 * sun.sunsetAngle / 288;
                        horizontal += std::max(0.0L, a + b * std::cos(w));
                        tilted += std::max(0.0L, tiltA + tiltB * std::cos(w) + tiltC * std::sin(w));
                    }
                    const double expected =
                        horizontal <= 1e-9L ? 1.0 : static_cast<double>(std::min(tilted / horizontal, 5.0L));
                    const double ratio = BeamRatio(sun, slope * kDegree, (aspect - 180.0) * kDegree);
                    const double error = std::fabs(ratio - expected) / std::max(1.0, expected);
                    if (error > worst) {
                        worst = error;
                        worstCase = QString("latitude %1, day %2, slope %3, aspect %4: %5 against %6")
                                        .arg(latitude)
                                        .arg(day)
                                        .arg(slope)
                                        .arg(aspect)
                                        .arg(ratio, 0, 'g', 17)
                                        .arg(expected, 0, 'g', 17);
                    }
                }
            }
        }
    }
    QVERIFY2(worst <= 1e-13, qPrintable(QString::number(worst) + " at " + worstCase));
}

void EngineModelTest::tiltFactorSymmetryAndLevelGround()
{
    for (int day : {1, 15, 100, 172, 280, 365}) {
        for (double latitude : {-60.0, -10.0, 0.0, 45.0, 70.0}) {
            const SolarDay sun = ComputeSolarDay(day, 365, latitude);
            QCOMPARE(BeamRatio(sun, 30 * kDegree, -90 * kDegree), BeamRatio(sun, 30 * kDegree, 90 * kDegree));
            QCOMPARE(TiltFactor(sun, 25, 90, 0.2, 10), TiltFactor(sun, 25, 270, 0.2, 10));
            QCOMPARE(TiltFactor(sun, 0, 37, 0.2, 10), 1.0);
        }
    }
    // Polar night: no sun, the ratio falls back to 1.
    QCOMPARE(BeamRatio(ComputeSolarDay(355, 365, 80), 30 * kDegree, 0), 1.0);
}

void EngineModelTest::wholeChainFao56Example18()
{
    // The example's day, 6 July, is the sixth day of the run.
    const EngineCase c = Fao56Example18Case();
    const EngineRun run = RunOrFail(c);
    QVERIFY(!run.failure);
    const DayRecord& day = run.days[5];
    QCOMPARE(day.dayOfYear, 187);
    QVERIFY(day.leafArea == 20);
    const double evaporation = day.uptake[0] + day.uptake[1] + day.soilEvap;
    QVERIFY2(std::fabs(evaporation - 0.375) <= 0.004, qPrintable(QString::number(evaporation, 'f', 5)));
}

void EngineModelTest::runsAreDeterministic()
{
    std::mt19937 rng(7);
    const EngineCase c = RandomCase(rng);
    const EngineRun first = RunOrFail(c);
    const EngineRun second = RunOrFail(c);
    QVERIFY(!first.failure && !second.failure);
    for (int b = 0; b < kBudgetBlocks; ++b)
        for (int r = 0; r < kBudgetRows; ++r)
            QCOMPARE(
                std::bit_cast<std::uint64_t>(
                    first.budget.blocks[static_cast<std::size_t>(b)].values[static_cast<std::size_t>(r)]),
                std::bit_cast<std::uint64_t>(
                    second.budget.blocks[static_cast<std::size_t>(b)].values[static_cast<std::size_t>(r)]));
}

void EngineModelTest::soilLoopCompiledForAnyProcessorGivesTheSameBits_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("thickness"); // every layer's, empty: as in the file
    QTest::addColumn<QString>("exponent");  // empty: as in the file
    QTest::newRow("five-layer loam") << "tests/data/engine/five_layers.in"
                                     << ""
                                     << "";
    QTest::newRow("5 x 1 cm") << "tests/data/engine/five_layers.in"
                              << "1"
                              << "";
    QTest::newRow("exponent 2.5") << "tests/data/engine/five_layers.in"
                                  << ""
                                  << "2.5";
    QTest::newRow("default data set") << "resources/default.in"
                                      << ""
                                      << "";
    QTest::newRow("exponent 4") << "tests/data/engine/five_layers.in"
                                << ""
                                << "4";
}

// Where the machine has AVX2 the soil loop runs as compiled for it; it must
// give the bits of the loop compiled for any x86-64, day after day.
void EngineModelTest::soilLoopCompiledForAnyProcessorGivesTheSameBits()
{
    QFETCH(QString, file);
    QFETCH(QString, thickness);
    QFETCH(QString, exponent);
    auto thin = RepositoryCase(file, thickness);
    QVERIFY(thin);
    EngineCase& c = *thin;
    if (!exponent.isEmpty())
        c.dataSet.UnsatConductivityExponent = exponent.toStdString();
    const auto input = Interpret(c);
    QVERIFY(input);
    const ModelParameters& p = input->parameters;
    const std::vector<Layer> layers = MakeLayers(p);
    std::vector<double> water = ModelState::Initial(p).water;
    for (const DayWeather& weather : input->climate.days) {
        const SoilDemand demand{weather.rain, 0.25, {0.2, 0.1}};
        const int steps = DaySubSteps(layers, water, demand.throughfall, p.subSteps, p.subStepCap).steps;
        std::vector<double> fast = water;
        std::vector<double> baseline = water;
        DayRecord fastDay;
        DayRecord baselineDay;
        SoilWaterDay(layers, fast, demand, 0, p.RootLayerCount(), steps, fastDay);
        SoilWaterDayBaseline(layers, baseline, demand, 0, p.RootLayerCount(), steps, baselineDay);
        const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
        for (std::size_t k = 0; k < water.size(); ++k)
            QCOMPARE(bits(fast[k]), bits(baseline[k]));
        for (const auto field :
             {&DayRecord::infiltration, &DayRecord::runoff, &DayRecord::soilEvap, &DayRecord::drainage})
            QCOMPARE(bits(fastDay.*field), bits(baselineDay.*field));
        for (std::size_t k = 0; k < 4; ++k)
            QCOMPARE(bits(fastDay.interfaceFlux[k]), bits(baselineDay.interfaceFlux[k]));
        for (std::size_t k = 0; k < 2; ++k)
            QCOMPARE(bits(fastDay.uptake[k]), bits(baselineDay.uptake[k]));
        water = fast;
    }
}

void EngineModelTest::monthsAgreeWithTheCurveTakenAtEveryStep_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("thickness"); // every layer's, empty: as in the file
    QTest::addColumn<QString>("conductivity");
    QTest::newRow("five-layer loam") << "five_layers.monthly.csv"
                                     << ""
                                     << "";
    QTest::newRow("5 x 1 cm, Ks 5000") << "five_layers_thin.monthly.csv"
                                       << "1"
                                       << "5000";
}

// The soil loop carries suctions from step to step instead of asking the
// curve each time; the references were written by the engine when it still
// asked the curve at every step (its month sums of each flux and its water
// at each month's end, at full precision), and when no day took more than
// Nsub doubled six times, which the run here keeps. Every value must stay
// within 1e-9 of the largest of its column.
void EngineModelTest::monthsAgreeWithTheCurveTakenAtEveryStep()
{
    QFETCH(QString, reference);
    QFETCH(QString, thickness);
    QFETCH(QString, conductivity);
    const auto c = RepositoryCase("tests/data/engine/five_layers.in", thickness, conductivity);
    QVERIFY(c);
    const EngineRun run = Simulate(*c, 0);
    QVERIFY(!run.failure);

    std::vector<std::vector<double>> months(12);
    for (const DayRecord& day : run.days) {
        std::vector<double>& m = months[static_cast<std::size_t>(day.month - 1)];
        const std::array<double, 10> fluxes{day.infiltration,     day.runoff,           day.soilEvap,
                                            day.uptake[0],        day.uptake[1],        day.interfaceFlux[0],
                                            day.interfaceFlux[1], day.interfaceFlux[2], day.interfaceFlux[3],
                                            day.drainage};
        m.resize(15);
        for (std::size_t k = 0; k < fluxes.size(); ++k)
            m[k] += fluxes[k];
        for (std::size_t k = 0; k < 5; ++k)
            m[10 + k] = day.water[k];
    }
    QFile file(QUILVAN_TEST_DATA "/engine/" + reference);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList rows = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 13);
    const QStringList titles = rows[0].split(',');
    std::vector<std::vector<double>> expected;
    for (int r = 1; r < rows.size(); ++r) {
        std::vector<double> values;
        for (const QString& item : rows[r].split(',').mid(1))
            values.push_back(item.toDouble());
        QCOMPARE(values.size(), std::size_t{15});
        expected.push_back(values);
    }
    for (std::size_t k = 0; k < 15; ++k) {
        double largest = 0;
        for (const auto& values : expected)
            largest = std::max(largest, std::fabs(values[k]));
        for (std::size_t m = 0; m < 12; ++m)
            QVERIFY2(std::fabs(months[m][k] - expected[m][k]) <= 1e-9 * largest,
                     qPrintable(QString("%1 in month %2: %3, the curve at every step gave %4")
                                    .arg(titles[static_cast<int>(k) + 1])
                                    .arg(m + 1)
                                    .arg(months[m][k], 0, 'g', 17)
                                    .arg(expected[m][k], 0, 'g', 17)));
    }
}

void EngineModelTest::retentionCurve_data()
{
    QTest::addColumn<double>("theta");
    QTest::addColumn<double>("suction");
    // Table (0.1, 1000), (0.2, 100), (0.3, 0) under porosity 0.4.
    QTest::newRow("a table point") << 0.1 << 1000.0;
    QTest::newRow("log-linear inside") << 0.15 << std::sqrt(1000.0 * 100.0);
    QTest::newRow("linear where an end is 0") << 0.25 << 50.0;
    QTest::newRow("last point") << 0.3 << 0.0;
    QTest::newRow("beyond the last point") << 0.35 << 0.0;
    QTest::newRow("at saturation") << 0.4 << 0.0;
    QTest::newRow("below the table, first slope") << 0.05 << std::sqrt(1000.0 * 10000.0);
    QTest::newRow("at zero water content") << 0.0 << 1e4;
}

void EngineModelTest::retentionCurve()
{
    QFETCH(double, theta);
    QFETCH(double, suction);
    const RetentionCurve curve({{0.1, 1000}, {0.2, 100}, {0.3, 0}}, 0.4, 0.0);
    QVERIFY2(std::fabs(curve.Suction(theta) - suction) <= 1e-9 * std::max(1.0, suction),
             qPrintable(QString::number(curve.Suction(theta), 'g', 15)));
}

// The soil loop carries a suction across a piece of the curve as
// s e^(slope dtheta): inside the table, below it up to the cap, beyond the
// cap and from the porosity up, that must be the curve itself.
void EngineModelTest::piecesFollowTheCurve()
{
    const RetentionCurve curves[] = {
        {{{0.1, 1000}, {0.2, 100}, {0.3, 0}}, 0.4, 0.0},    // extended below, cap at theta 0
        {{{0.2, 15000}, {0.3, 340}, {0.45, 10}}, 0.5, 0.0}, // cap reached at theta 0.08
        {{{0.2, 2e6}, {0.21, 1e6}, {0.3, 100}}, 0.4, 0.0},  // cap just below the table
        {{{0.2, 100}, {0.3, 100}, {0.4, 10}}, 0.45, 0.0},   // flat first segment: not extended
        {{{0.2, 2e7}, {0.3, 1e3}}, 0.45, 0.0},              // first point above the cap
        // a first segment so flat that its slope rounds to 0
        {{{0.2, std::nextafter(1000.0, 2000.0)}, {0.3, 1000}, {0.4, 10}}, 0.45, 0.0},
    };
    int pieces = 0;
    for (const RetentionCurve& curve : curves) {
        for (double theta = 0; theta < 0.5; theta += 0.0037) {
            const RetentionCurve::Piece piece = curve.PieceAt(theta);
            if (!(piece.low < piece.high))
                continue;
            ++pieces;
            QVERIFY(theta >= piece.low && theta < piece.high);
            const double s = curve.Suction(theta);
            const double top = std::min(piece.high, 1.0); // water contents end at 1
            for (const double to :
                 {std::max(piece.low, 0.0), 0.5 * (theta + top), std::nextafter(top, 0.0)}) {
                const double carried = s * std::exp(piece.slope * (to - theta));
                QVERIFY2(std::fabs(carried - curve.Suction(to)) <= 1e-12 * curve.Suction(to),
                         qPrintable(QString("from %1 to %2: %3 against %4")
                                        .arg(theta)
                                        .arg(to, 0, 'g', 17)
                                        .arg(carried, 0, 'g', 17)
                                        .arg(curve.Suction(to), 0, 'g', 17)));
            }
        }
    }
    QVERIFY(pieces > 200);
}

void EngineModelTest::curveExpIsWithinTwoUnitsInTheLastPlace()
{
    // Over the range the curve uses, and densely near 0 where a sub-step
    // moves the water by little; e^0 must stay exactly 1.
    double worst = 0;
    for (int k = 0; k <= 200000; ++k) {
        const double u = k / 200000.0;
        for (const double y : {-700.0 * u, -u, -1e-6 * u, 700.0 * u}) {
            const long double exact = std::exp(static_cast<long double>(y));
            worst = std::max(worst, static_cast<double>(std::fabs((CurveExp(y) - exact) / exact)));
        }
    }
    QVERIFY2(worst <= 2 * 0x1p-52, qPrintable(QString::number(worst / 0x1p-52)));
    QVERIFY(CurveExp(0.0) == 1.0);
}

void EngineModelTest::retentionTableCleaning()
{
    // Unsorted, a repeated water content, mixed signs, a rise in suction, a
    // value out of range and a missing one.
    const std::vector<RetentionPair> pairs = {{0.30, -50},  {0.10, -5000}, {0.20, 800},       {0.20, -100},
                                              {0.25, -900}, {1.5, -1},     {std::nullopt, -3}};
    const CleanedRetentionTable table = CleanRetentionTable(pairs);
    QCOMPARE(table.dropped, 2);
    QCOMPARE(table.duplicates, 1);
    QVERIFY(table.mixedSigns);
    QVERIFY(table.madeMonotone);
    QCOMPARE(table.points.size(), std::size_t(4));
    const double expected[][2] = {{0.10, 5000}, {0.20, 800}, {0.25, 800}, {0.30, 50}};
    for (std::size_t k = 0; k < 4; ++k) {
        QCOMPARE(table.points[k].theta, expected[k][0]);
        QCOMPARE(table.points[k].suction, expected[k][1]);
    }
    // Above the last point the suction falls linearly to 0 at the porosity.
    const RetentionCurve curve(table.points, 0.5, 0.0);
    QVERIFY(std::fabs(curve.Suction(0.4) - 25.0) < 1e-9);
    // Fewer than two points: the Brooks-Corey curve, 20 cm at saturation's edge.
    const RetentionCurve fallback({{0.2, 100}}, 0.45, 0.05);
    QVERIFY(fallback.UsesDefaultCurve());
    QVERIFY(std::fabs(fallback.Suction(0.25) - 20.0 * 16.0) < 1e-9); // Se 0.5: 20 cm * 0.5^-4
    QCOMPARE(fallback.Suction(0.45), 0.0);
    QCOMPARE(fallback.Suction(0.05), kMaxSuction);
    // A steep first segment extended to dry soil stops at the cap.
    const RetentionCurve steep({{0.3, 1e6}, {0.31, 1e5}}, 0.45, 0.0);
    QCOMPARE(steep.Suction(0.0), kMaxSuction);
}

void EngineModelTest::inverseRetentionIsSmallestWaterContent()
{
    // A flat stretch: every water content in [0.2, 0.3] has suction 100.
    const RetentionCurve curve({{0.1, 1000}, {0.2, 100}, {0.3, 100}, {0.4, 10}}, 0.45, 0.0);
    QVERIFY(std::fabs(curve.WaterContentAt(100) - 0.2) < 1e-12);
    QVERIFY(std::fabs(curve.WaterContentAt(1000) - 0.1) < 1e-12);
    QCOMPARE(curve.WaterContentAt(0), 0.45);
    QCOMPARE(curve.WaterContentAt(2 * kMaxSuction), 0.0);
    for (double s : {5.0, 50.0, 300.0, 3000.0}) {
        const double theta = curve.WaterContentAt(s);
        QVERIFY(curve.Suction(theta) <= s);
        QVERIFY(curve.Suction(theta - 1e-9) > s);
    }
}

void EngineModelTest::budgetCheckRefusesABudgetThatDoesNotClose()
{
    const EngineRun run = RunOrFail(LoamCase());
    QVERIFY(!run.failure);
    QVERIFY(!CheckWaterBudget(run.budget, 4));
    WaterBudget broken = run.budget;
    broken.blocks[3][R::Runoff] += 1e-6; // OUTFLOW no longer its parts, BALANCE off
    const auto failure = CheckWaterBudget(broken, 4);
    QVERIFY(failure);
    QCOMPARE(failure->code, 502);
    QCOMPARE(failure->Exit(), EngineExit::NumericalFailure);
    QVERIFY(failure->text.find("month block 4") != std::string::npos);
    broken = run.budget;
    broken.blocks[kAnnualBlock].layer1End += 1e-3; // layer 1 loses track of its water
    QVERIFY(CheckWaterBudget(broken, 4));
}

void EngineModelTest::dayChecksStopTheRun()
{
    // Inputs the reader would never let through reach the model directly.
    auto input = Interpret(LoamCase(2));
    QVERIFY(input);
    ModelInput overfull = *input;
    overfull.parameters.layers[1].initialWater = 10 * 0.45 * 20.0;
    auto result = RunWaterBalance(overfull);
    QVERIFY(!result);
    QCOMPARE(result.error().code, 501);
    QVERIFY(result.error().text.find("day record 1 ") == 0);
    QVERIFY(result.error().text.find("layer 2 holds") != std::string::npos);

    ModelInput notFinite = *input;
    notFinite.climate.days[40].rain = std::numeric_limits<double>::quiet_NaN();
    result = RunWaterBalance(notFinite);
    QVERIFY(!result);
    QCOMPARE(result.error().code, 501);
    QVERIFY(result.error().text.find("day record 41 ") == 0);

    ModelInput incomplete = *input;
    incomplete.climate.days.pop_back();
    result = RunWaterBalance(incomplete);
    QVERIFY(!result);
    QCOMPARE(result.error().Exit(), EngineExit::NumericalFailure);
}

QTEST_APPLESS_MAIN(EngineModelTest)
#include "test_engine_model.moc"
