// The model section's processes in whole runs: version 2 kept bit for bit
// without them, the balance with all of them on, the whole-chain reference
// with the day's temperature range, roots in every layer, leaf-out from
// warmth, and the engine's refusals of a bad section.

#include "model_section_runs.h"

#include "processes/root_uptake.h"
#include "run/engine_command.h"

#include "common/file_io.h"
#include "common/usable_cores.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <sstream>
#include <thread>

using namespace quilvan;
using namespace quilvan::sectiontest;

class EngineV3RunsTest : public QObject {
    Q_OBJECT
private slots:
    void withoutProcessesNothingChanges_data();
    void withoutProcessesNothingChanges();
    void balanceWithEveryProcessOn();
    void temperatureRangeWholeChainFao56Example18();
    void rootsInEveryLayer();
    void leafOutFromWarmth();
    void noLeafOutIsWarnedOf();
    void engineRefusesABadSection_data();
    void engineRefusesABadSection();
};

void EngineV3RunsTest::withoutProcessesNothingChanges_data()
{
    QTest::addColumn<QStringList>("section");
    QTest::newRow("empty section") << QStringList{};
    QTest::newRow("comments and blank lines") << QStringList{"# no processes", "", "  "};
    QTest::newRow("drain factor 1, ranges 0")
        << QStringList{"bottom_drain_factor = 1", "temperature_range_C = 0 0 0 0 0 0 0 0 0 0 0 0"};
}

void EngineV3RunsTest::withoutProcessesNothingChanges()
{
    QFETCH(QStringList, section);
    std::vector<std::pair<QString, EngineCase>> cases;
    for (int n = 1; n <= 5; ++n)
        cases.emplace_back(QString("loam, %1 layers").arg(n), LoamCase(n));
    std::mt19937 rng(11);
    for (int k = 0; k < 12; ++k)
        cases.emplace_back(QString("random set %1").arg(k), RandomCase(rng));
    EngineCase years = LoamCase(3);
    SetClimateBlocks(years,
                     {TitledBlock("A 1990", 1), TitledBlock("B 1991", 2), TitledBlock("C 1992", 3, 366)});
    cases.emplace_back("three years", years);
    for (const char* file : {QUILVAN_TEST_DATA "/engine/five_layers.in", QUILVAN_RESOURCES "/default.in"}) {
        auto c = FileCase(file);
        QVERIFY(c);
        cases.emplace_back(file, *c);
    }
    for (const auto& [name, c] : cases) {
        const auto plain = Run(c, true);
        const auto sectioned = Run(WithSection(c, section), true);
        QVERIFY2(plain && sectioned, qPrintable(name));
        QVERIFY2(FormatBudgetFile(*plain) == FormatBudgetFile(*sectioned), qPrintable(name));
        QVERIFY2(FormatDailyFile(*plain) == FormatDailyFile(*sectioned), qPrintable(name));
    }
}

void EngineV3RunsTest::balanceWithEveryProcessOn()
{
    // Test 1's random sets with every process on: the engine closes every
    // block (E502 otherwise) and keeps every day's states (E501); the
    // meanings of the rows are checked here as well.
    std::mt19937 rng(20260101u);
    constexpr int kSets = 200;
    std::vector<EngineCase> cases;
    for (int set = 0; set < kSets; ++set) {
        EngineCase c = RandomCase(rng);
        c = WithSection(c, RandomSection(rng, ProfileDepth(c)));
        cases.push_back(std::move(c));
    }
    std::vector<std::expected<Simulation, EngineFailure>> runs(
        cases.size(), std::unexpected(EngineFailure{503, "not run"}));
    {
        std::atomic<std::size_t> next{0};
        std::vector<std::jthread> threads;
        for (int t = 0; t < UsableCores(); ++t)
            threads.emplace_back([&] {
                for (std::size_t k; (k = next.fetch_add(1)) < cases.size();)
                    runs[k] = Run(cases[k], true);
            });
    }
    for (int set = 0; set < kSets; ++set) {
        const auto& run = runs[static_cast<std::size_t>(set)];
        QVERIFY2(run, qPrintable(QString("set %1: %2").arg(set).arg(run ? "" : run.error().Line().c_str())));
        const BudgetBlock& year = Annual(*run);
        const double scale = std::max(1.0, year[R::Precipitation] + year.soilStart + year.canopyStart);
        QVERIFY(std::fabs(year[R::Balance]) <= 1e-9 * scale);
        QCOMPARE(year[R::NetRzDrain], year[R::Drainage]);
        double deeper = 0;
        double drained = 0;
        for (const DayRecord& day : run->years[0].days) {
            for (std::size_t k = 1; k < 5; ++k)
                deeper += day.uptake[k];
            drained += day.waterTableFlux;
            QCOMPARE(day.waterTableFlux, day.drainage);
        }
        QVERIFY(std::fabs(year[R::RootUptake2] - deeper) <= 1e-9 * std::max(1.0, deeper));
        QVERIFY(std::fabs(year[R::Drainage] - drained) <= 1e-9 * std::max(1.0, std::fabs(drained)));
        QVERIFY(std::fabs(year[R::Transpiration] - year[R::RootUptake1] - year[R::RootUptake2]) <= 1e-12);
    }
}

void EngineV3RunsTest::temperatureRangeWholeChainFao56Example18()
{
    // Test 12's grass under the weather of FAO-56 Example 18, with the day's
    // range 21.5 - 12.3 = 9.2 C: T +- R/2 are the example's Tmax and Tmin.
    EngineCase c = Fao56Example18Case();
    const auto evaporationOnDay187 = [&](const EngineCase& engineCase) {
        const auto run = Run(engineCase, true);
        if (!run)
            return -1.0;
        const DayRecord& day = run->years[0].days[5];
        return day.dayOfYear == 187 ? day.uptake[0] + day.uptake[1] + day.soilEvap : -1.0;
    };
    const double without = evaporationOnDay187(c);
    const double with = evaporationOnDay187(
        WithSection(c, {"temperature_range_C = 9.2 9.2 9.2 9.2 9.2 9.2 9.2 9.2 9.2 9.2 9.2 9.2"}));
    QVERIFY2(std::fabs(without - 0.375) <= 0.004, qPrintable(QString::number(without, 'f', 5)));
    QVERIFY2(std::fabs(with - 0.388) <= 0.004, qPrintable(QString::number(with, 'f', 5)));
    // Only July's range counts on a July day.
    const double julyOnly =
        evaporationOnDay187(WithSection(c, {"temperature_range_C = 0 0 0 0 0 0 9.2 0 0 0 0 0"}));
    QCOMPARE(julyOnly, with);
}

void EngineV3RunsTest::rootsInEveryLayer()
{
    // A wet five-layer profile of 15/35/30/35/35 cm: unstressed, each layer
    // gives its weight's share of the day's transpiration.
    EngineCase c = LoamCase(5);
    const std::array<double, 5> thickness{15, 35, 30, 35, 35};
    for (std::size_t i = 0; i < 5; ++i) {
        c.dataSet.LayerThickness[i] = Text(thickness[i]);
        c.dataSet.InitialWater[i] = Text(0.36 * thickness[i]);
    }
    const auto run = Run(WithSection(c, {"root_beta = 0.966"}), true);
    QVERIFY2(run, run ? "" : run.error().Line().c_str());
    const std::vector<double> weight = GaleGrigalRootWeights(thickness, 0.966);
    // The first day starts wetter than field capacity in every layer.
    const DayRecord& day = run->years[0].days[0];
    double total = 0;
    for (double u : day.uptake)
        total += u;
    QVERIFY(total > 0);
    for (std::size_t i = 0; i < 5; ++i)
        QVERIFY2(
            std::fabs(day.uptake[i] / total - weight[i]) <= 1e-9,
            qPrintable(QString("layer %1: %2 of %3").arg(i + 1).arg(day.uptake[i] / total).arg(weight[i])));
    const BudgetBlock& year = Annual(*run);
    QCOMPARE(year[R::NetRzDrain], year[R::Drainage]);
    QVERIFY(year[R::RootUptake2] > year[R::RootUptake1]);
    // With beta near 0 the roots are all in layer 1: a day it can meet the
    // demand, layer 1 gives it all.
    const auto shallow = Run(WithSection(c, {"root_beta = 0.000001"}), true);
    QVERIFY(shallow);
    const DayRecord& wet = shallow->years[0].days[0];
    QVERIFY(wet.uptake[0] > 0);
    QVERIFY(wet.uptake[0] >=
            0.999 * (wet.uptake[0] + wet.uptake[1] + wet.uptake[2] + wet.uptake[3] + wet.uptake[4]));
}

void EngineV3RunsTest::leafOutFromWarmth()
{
    const EngineCase c = LoamCase(2);
    const auto leafOutDay = [](const EngineCase& engineCase, const QStringList& section) {
        const auto run = Run(WithSection(engineCase, section), true);
        return run ? run->years[0].days.front().leafOutDay : -1;
    };
    // A year 2 C warmer every day leafs out no later.
    EngineCase warmer = c;
    for (int r = 0; r < warmer.climateLines - 2; ++r) {
        auto& cell = warmer.dataSet.ClimateTable[static_cast<std::size_t>(r)][4];
        cell = Text(std::stod(cell) + 2);
    }
    for (const char* g : {"50", "150", "400"}) {
        const QStringList section{QString("leaf_out_degree_days = ") + g};
        const int normal = leafOutDay(c, section);
        const int warm = leafOutDay(warmer, section);
        QVERIFY2(normal > 0 && warm > 0 && warm <= normal,
                 qPrintable(QString("G %1: %2, %3").arg(g).arg(normal).arg(warm)));
    }
    // G = 1 leafs out on the first day warmer than the base (by a degree):
    // no day before day 100 above the base of 5 C, day 100 at 8 C.
    EngineCase spring = c;
    for (int r = 0; r < 100; ++r) {
        auto& cell = spring.dataSet.ClimateTable[static_cast<std::size_t>(r)][4];
        cell = Text(r == 99 ? 8.0 : std::min(std::stod(cell), 4.0));
    }
    QCOMPARE(leafOutDay(spring, {"leaf_out_degree_days = 1"}), 100);
    // The leaves follow: the least leaf area until then, rising after.
    const auto run = Run(WithSection(c, {"leaf_out_degree_days = 150"}), true);
    QVERIFY(run);
    const auto& days = run->years[0].days;
    const int start = days.front().leafOutDay;
    QCOMPARE(days[static_cast<std::size_t>(start - 2)].leafArea, 0.5);
    QVERIFY(days[static_cast<std::size_t>(start + 5)].leafArea > 0.5);
    // Without the key the data set's LeafOutStart is the day.
    QCOMPARE(leafOutDay(c, {}), 110);
}

void EngineV3RunsTest::noLeafOutIsWarnedOf()
{
    EngineCase c = LoamCase(2);
    SetClimateBlocks(c, {TitledBlock("Cold 1990", 1), TitledBlock("Cold 1991", 2)});
    Diagnostics diagnostics;
    const auto run =
        Run(WithSection(c, {"leaf_out_degree_days = 4000", "degree_day_base_C = 15"}), true, &diagnostics);
    QVERIFY(run);
    QStringList warnings;
    for (const auto& line : diagnostics.Warnings())
        if (line.find("W350") != std::string::npos)
            warnings << QString::fromStdString(line);
    QCOMPARE(warnings.size(), 2);
    QVERIFY2(warnings[1].startsWith(
                 "cquilvan: warning W350: climate block 2 \"Cold 1991\": no leaf-out this year: "
                 "the degree days above 15 C from 1 January reach "),
             qPrintable(warnings[1]));
    QVERIFY(
        warnings[1].endsWith(" before LeafFallStart (day 270), short of leaf_out_degree_days 4000: the leaf "
                             "area stays at MinLeafAreaIndex all year"));
    for (const DayRecord& day : run->years[1].days) {
        QCOMPARE(day.leafArea, 0.5);
        QCOMPARE(day.leafOutDay, 0);
    }
}

void EngineV3RunsTest::engineRefusesABadSection_data()
{
    QTest::addColumn<QStringList>("section");
    QTest::addColumn<int>("line"); // of the section, 1 for the line after [model]
    QTest::addColumn<QString>("message");
    QTest::newRow("range") << QStringList{"root_beta = 0.966", "vpd_half_kPa = 12"} << 2
                           << "cquilvan: error E349: line %1: vpd_half_kPa \"12\": must be in (0, 10] kPa";
    QTest::newRow("table above the bottom") << QStringList{"water_table_depth_cm = 50"} << 1
                                            << "cquilvan: error E344: line %1: water_table_depth_cm \"50\": "
                                               "must be at least the depth of the soil "
                                               "profile, 100 cm";
    QTest::newRow("unknown key") << QStringList{"# plot", "snow = 1"} << 2
                                 << "cquilvan: error E341: line %1: unknown key \"snow\"";
}

void EngineV3RunsTest::engineRefusesABadSection()
{
    QFETCH(QStringList, section);
    QFETCH(int, line);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const std::string input = dir.filePath("in.n1c").toStdString();
    const std::string output = dir.filePath("out.n1c").toStdString();
    const std::string daily = dir.filePath("days.csv").toStdString();
    const EngineCase c = WithSection(LoamCase(4), section);
    QVERIFY(WriteFileAtomically(input, DataFileText(c)).has_value());
    // A stale output of an earlier run goes, and nothing new comes.
    QVERIFY(WriteFileAtomically(output, "old").has_value());
    std::ostringstream out;
    std::ostringstream err;
    const int exit =
        RunEngineCommand(std::vector<std::string>{"/d", input, output, "--daily", daily}, out, err);
    QCOMPARE(exit, 3);
    // The message names the file's line.
    const QStringList fileLines = QString::fromStdString(DataFileText(c)).split("\r\n");
    const int sectionLine = static_cast<int>(fileLines.indexOf("[model]")) + 1;
    QVERIFY(sectionLine > 0);
    QVERIFY2(QString::fromStdString(err.str()).contains(message.arg(sectionLine + line)), err.str().c_str());
    QVERIFY(!QFileInfo::exists(QString::fromStdString(output)));
    QVERIFY(!QFileInfo::exists(QString::fromStdString(daily)));
    // The same section read back from the file runs once it is right.
    InputDataSet back;
    QVERIFY(ReadDataFile(input, back).has_value());
    QCOMPARE(QString::fromStdString(back.ModelSection->front()), section.front());
}

QTEST_APPLESS_MAIN(EngineV3RunsTest)
#include "test_engine_v3_runs.moc"
