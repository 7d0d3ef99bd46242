// The model section's processes in whole runs: version 2 kept bit for bit
// without them, the balance with all of them on, a water table at
// equilibrium and far below, the layering of a profile over a table, the
// whole-chain reference with the day's temperature range, roots in every
// layer, leaf-out from warmth, and the engine's refusals of a bad section.

#include "engine_fixture.h"

#include "input/model_section.h"
#include "processes/root_uptake.h"
#include "run/engine_command.h"
#include "run/simulation.h"

#include "common/file_io.h"
#include "common/usable_cores.h"
#include "data/data_file.h"
#include "weather/climate_statistics.h"
#include "weather/generated_climate.h"
#include "weather/weather_generator.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <sstream>
#include <thread>

using namespace quilvan;

namespace {

using R = BudgetQuantity;

std::vector<std::string> Lines(const QStringList& lines)
{
    std::vector<std::string> out;
    for (const QString& line : lines)
        out.push_back(line.toStdString());
    return out;
}

EngineCase WithSection(EngineCase c, const QStringList& lines)
{
    c.dataSet.ModelSection = Lines(lines);
    return c;
}

std::expected<Simulation, EngineFailure> Run(const EngineCase& c, bool days = false,
                                             Diagnostics* diagnostics = nullptr)
{
    Diagnostics local;
    SimulationOptions options;
    options.keepDays = days;
    return SimulateDataSet(c.dataSet, c.climateLines, diagnostics ? *diagnostics : local, options);
}

const BudgetBlock& Annual(const Simulation& s, std::size_t year = 0)
{
    return s.years[year].budget.blocks[kAnnualBlock];
}

double Sum(const Simulation& s, R row)
{
    double sum = 0;
    for (std::size_t y = 0; y < s.years.size(); ++y)
        sum += Annual(s, y)[row];
    return sum;
}

std::optional<EngineCase> FileCase(const std::string& path)
{
    EngineCase c;
    const auto lines = ReadDataFile(path, c.dataSet);
    if (!lines)
        return std::nullopt;
    c.climateLines = *lines;
    return c;
}

// Years of the lowland station's generated weather.
std::vector<ClimateBlockRows> GeneratedYears(int firstYear, int count)
{
    const auto statistics =
        ReadClimateStatistics(std::string(QUILVAN_RESOURCES) + "/climate/lowland-52n.txt");
    if (!statistics)
        qFatal("%s", statistics.error().Message().c_str());
    std::vector<ClimateBlockRows> blocks;
    for (int year = firstYear; year < firstYear + count; ++year) {
        GeneratedClimate climate =
            MakeGeneratedClimate("lowland-52n.txt", year, 5, GenerateWeatherYear(*statistics, 52.1, year, 5));
        blocks.push_back({climate.title, climate.monthLengthLine, std::move(climate.dayRows)});
    }
    return blocks;
}

// No energy for evaporation and no leaves: nothing leaves the soil but at its bottom.
void RemoveSinks(EngineCase& c)
{
    c.dataSet.MinLeafAreaIndex = "0";
    c.dataSet.MaxLeafAreaIndex = "0";
    c.dataSet.SoilNetFluxVariation = "0";
    c.dataSet.LitterResistance = "1000";
    for (int r = 0; r < c.climateLines - 2; ++r)
        c.dataSet.ClimateTable[static_cast<std::size_t>(r)][2] = "0";
}

double ProfileDepth(const EngineCase& c)
{
    const auto input = Interpret(c);
    double depth = 0;
    if (input)
        for (const SoilLayer& layer : input->parameters.layers)
            depth += layer.thickness;
    return depth;
}

// Every process on, with random values.
QStringList RandomSection(std::mt19937& rng, double depth)
{
    QStringList range;
    for (int m = 0; m < 12; ++m)
        range << QString::number(Uniform(rng, 0, 15), 'f', 2);
    return {"root_beta = " + QString::number(Uniform(rng, 0.85, 0.995), 'g', 6),
            "water_table_depth_cm = " + QString::number(depth + Uniform(rng, 10, 2000), 'f', 1),
            "bottom_drain_factor = " + QString::number(Uniform(rng, 0, 1), 'f', 3),
            "temperature_range_C = " + range.join(' '),
            "leaf_out_degree_days = " + QString::number(Uniform(rng, 20, 800), 'f', 1),
            "degree_day_base_C = " + QString::number(Uniform(rng, -2, 10), 'f', 1),
            "vpd_half_kPa = " + QString::number(Uniform(rng, 0.2, 3), 'f', 2)};
}

} // namespace

class EngineV3RunsTest : public QObject {
    Q_OBJECT
private slots:
    void withoutProcessesNothingChanges_data();
    void withoutProcessesNothingChanges();
    void balanceWithEveryProcessOn();
    void waterTableAtEquilibrium();
    void deepWaterTableIsFreeDrainage();
    void capillaryRiseMakesDrainageNegative();
    void layeringOverAWaterTable();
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

void EngineV3RunsTest::waterTableAtEquilibrium()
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

void EngineV3RunsTest::deepWaterTableIsFreeDrainage()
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

void EngineV3RunsTest::capillaryRiseMakesDrainageNegative()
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

void EngineV3RunsTest::layeringOverAWaterTable()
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

void EngineV3RunsTest::temperatureRangeWholeChainFao56Example18()
{
    // Test 12's grass under the weather of FAO-56 Example 18, with the day's
    // range 21.5 - 12.3 = 9.2 C: T +- R/2 are the example's Tmax and Tmin.
    ClimateShape july;
    july.startMonth = 7;
    EngineCase c = LoamCase(2, july);
    InputDataSet& d = c.dataSet;
    d.Latitude = "50.8";
    d.Slope = "0";
    d.AirPressure = "1.001";
    d.MinLeafAreaIndex = d.MaxLeafAreaIndex = "20";
    d.MinStomatalResSummer = d.MaxStomatalResSummer = d.MinStomatalResWinter = d.MaxStomatalResWinter = "7";
    d.ConvLatentRatioSummer = d.ConvLatentRatioWinter = "1";
    d.RxuCurveSummer = d.RxuCurveWinter = "2.08";
    d.AlbedoSummer = d.AlbedoWinter = "23";
    d.InterceptionMin = d.InterceptionMax = d.HiddenVegetationValue1 = "0";
    d.SoilNetEnergyFlux = d.SoilNetFluxVariation = "0";
    d.LitterResistance = "0";
    d.PotentialAtMaxResSummer = d.PotentialAtMaxResWinter = "-1000";
    for (std::size_t i = 0; i < 2; ++i) {
        d.LayerThickness[i] = "100";
        d.InitialWater[i] = "30";
    }
    for (int r = 0; r < c.climateLines - 2; ++r) {
        ClimateRow& row = d.ClimateTable[static_cast<std::size_t>(r)];
        row = {row[0], "0", Text(22.07 / 0.04184), "14.09", "16.9", "2.078"};
    }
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
