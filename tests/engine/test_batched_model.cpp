// The batched model against the scalar one, run for run: the same budget
// years to the bit, the same warnings, the same failure, whatever the
// other runs of the batch do, on every vector width this processor has.

#include "engine_fixture.h"

#include "batched/batch_run.h"
#include "batched/isa.h"
#include "run/simulation.h"

#include <QtTest>

#include <bit>
#include <limits>

using namespace quilvan;
using namespace quilvan::batched;

namespace {

std::uint64_t Bits(double v)
{
    return std::bit_cast<std::uint64_t>(v);
}

// The depth of a data set's profile, cm.
double ProfileDepth(const InputDataSet& dataSet)
{
    double depth = 0;
    const int layers = std::stoi(dataSet.SoilLayerCount);
    for (std::size_t i = 0; i < static_cast<std::size_t>(layers); ++i)
        depth += std::stod(dataSet.LayerThickness[i]);
    return depth;
}

// The model section of run k of a kind named after the processes it
// switches on ("roots", "table", "slow bottom", "range", "leaf-out", "dry
// air", "all five"), their values differing from run to run.
std::vector<std::string> ModelSectionOf(const QString& kind, const InputDataSet& dataSet, int k)
{
    const auto number = [](double v) { return Text(v); };
    const bool all = kind.contains("all five");
    std::vector<std::string> lines;
    if (all || kind.contains("roots"))
        lines.push_back("root_beta = " + number(0.9 + 0.01 * (k % 9)));
    if (all || kind.contains("table")) {
        // Tables from just under the profile (capillary rise) to 3 m down.
        lines.push_back("water_table_depth_cm = " + number(ProfileDepth(dataSet) + 20 + 60 * (k % 5)));
        if (k % 3 == 1)
            lines.push_back("bottom_drain_factor = 0.4");
    }
    if (kind.contains("slow bottom"))
        lines.push_back("bottom_drain_factor = " + number(k % 3 == 0 ? 0 : 0.3 * (k % 3)));
    if (all || kind.contains("range"))
        lines.push_back(k % 4 == 3 ? "temperature_range_C = 0 0 0 0 0 9 9 9 0 0 0 0"
                                   : "temperature_range_C = 6 7 8.5 10 11 11 " + number(8 + k % 4) +
                                         " 10.5 9 7.5 6 5.5");
    if (all || kind.contains("leaf-out")) {
        lines.push_back("leaf_out_degree_days = " + number(150 + 40 * (k % 6)));
        if (k % 2)
            lines.push_back("degree_day_base_C = 3");
    }
    if (all || kind.contains("dry air"))
        lines.push_back("vpd_half_kPa = " + number(0.3 + 0.2 * (k % 5)));
    return lines;
}

// The data sets of a row, all over the climate of the first: kind "random N"
// (random valid sets of N layers), "two years" (random sets of any layer
// count over two climate blocks), "thin mixed" (the five-layer loam made
// 5 x 1 cm at Ks 5000 cm/d, 5 x 2 cm at 1000, or left as it is, in turn),
// "exponents mixed" (whole and fractional exponents), "sites cycling" (the
// loam on 20 slopes in turn, more sites than the tables a thread keeps),
// "at the sub-step cap" (every fourth the loam made 5 x 0.5 cm at Ks 10^5
// cm/d, whose wettest days reach the cap of sub-steps a day and warn).
std::vector<EngineCase> CasesOf(const QString& kind, int count)
{
    std::vector<EngineCase> cases;
    std::mt19937 rng(77);
    ClimateShape shape;
    shape.seed = 5;
    shape.rainScale = kind.contains("thin mixed") ? 1.5 : 1.0;
    shape.startMonth = kind.contains("water year") ? 10 : 1;
    const std::vector<ClimateBlockRows> twoYears{TitledBlock("Wet 1981", 11), TitledBlock("Dry 1982", 12)};
    while (static_cast<int>(cases.size()) < count) {
        EngineCase c;
        if (kind.startsWith("random")) {
            c = RandomCase(rng);
            if (c.dataSet.SoilLayerCount != kind.section(' ', 1).toStdString())
                continue;
        } else if (kind == "two years" || kind.endsWith("any layers") || kind.endsWith("two years")) {
            c = RandomCase(rng);
        } else if (kind == "sites cycling") {
            c = LoamCase(3);
            c.dataSet.Slope = Text(1 + static_cast<double>(cases.size() * 7 % 20));
        } else {
            const auto lines = ReadDataFile(QUILVAN_TEST_DATA "/engine/five_layers.in", c.dataSet);
            if (!lines)
                return {};
            c.climateLines = *lines;
            const int k = static_cast<int>(cases.size());
            if (kind.contains("thin mixed") && k % 3 != 2) {
                const double thickness = k % 3 == 0 ? 1 : 2;
                for (std::size_t i = 0; i < quilvan::kMaxLayers; ++i) {
                    c.dataSet.LayerThickness[i] = Text(thickness);
                    c.dataSet.InitialWater[i] = Text(0.29 * thickness);
                    c.dataSet.SatConductivity[i] = k % 3 == 0 ? "5000" : "1000";
                }
            }
            if (kind == "at the sub-step cap" && k % 4 == 0) {
                // Days of this profile want more sub-steps than a day may take.
                for (std::size_t i = 0; i < quilvan::kMaxLayers; ++i) {
                    c.dataSet.LayerThickness[i] = "0.5";
                    c.dataSet.InitialWater[i] = "0.145";
                    c.dataSet.SatConductivity[i] = "100000";
                }
            }
            if (kind == "exponents mixed") {
                const char* exponents[] = {"11", "2.5", "4", "0.7", "1", "10", "11.5", "25"};
                c.dataSet.UnsatConductivityExponent = exponents[k % 8];
            }
        }
        if (kind.startsWith("model:"))
            c.dataSet.ModelSection = ModelSectionOf(kind, c.dataSet, static_cast<int>(cases.size()));
        if (kind == "two years" || kind == "model: all five, two years")
            SetClimateBlocks(c, twoYears);
        else
            SetClimate(c, shape);
        cases.push_back(std::move(c));
    }
    return cases;
}

// Both the same result: the same failure, or years equal to the bit.
void CompareResults(const std::expected<Simulation, EngineFailure>& batched,
                    const std::expected<Simulation, EngineFailure>& scalar)
{
    QCOMPARE(batched.has_value(), scalar.has_value());
    if (!scalar) {
        QCOMPARE(batched.error().code, scalar.error().code);
        QCOMPARE(batched.error().text, scalar.error().text);
        return;
    }
    QCOMPARE(batched->layerCount, scalar->layerCount);
    QCOMPARE(batched->years.size(), scalar->years.size());
    for (std::size_t y = 0; y < scalar->years.size(); ++y) {
        const BudgetYear& a = batched->years[y];
        const BudgetYear& b = scalar->years[y];
        QCOMPARE(a.climateTitle, b.climateTitle);
        QCOMPARE(a.startYear, b.startYear);
        QCOMPARE(a.startMonth, b.startMonth);
        QVERIFY(a.monthLabels == b.monthLabels);
        QCOMPARE(a.budget.cappedVapourDays, b.budget.cappedVapourDays);
        for (std::size_t k = 0; k < a.budget.blocks.size(); ++k) {
            const BudgetBlock& x = a.budget.blocks[k];
            const BudgetBlock& z = b.budget.blocks[k];
            for (std::size_t r = 0; r < x.values.size(); ++r)
                QCOMPARE(Bits(x.values[r]), Bits(z.values[r]));
            for (const auto field :
                 {&BudgetBlock::soilStart, &BudgetBlock::canopyStart, &BudgetBlock::layer1Start,
                  &BudgetBlock::layer1End, &BudgetBlock::rootZoneStart, &BudgetBlock::rootZoneEnd})
                QCOMPARE(Bits(x.*field), Bits(z.*field));
        }
        QCOMPARE(a.endState.water.size(), b.endState.water.size());
        for (std::size_t k = 0; k < a.endState.water.size(); ++k)
            QCOMPARE(Bits(a.endState.water[k]), Bits(b.endState.water[k]));
        QCOMPARE(Bits(a.endState.canopy), Bits(b.endState.canopy));
        // The days (kept for some runs of a batch only): each the scalar day.
        QCOMPARE(a.days.size(), b.days.size());
        for (std::size_t d = 0; d < a.days.size(); ++d)
            QVERIFY2(a.days[d] == b.days[d], qPrintable(QString("day %1 of year %2").arg(d + 1).arg(y + 1)));
    }
}

} // namespace

class BatchedModelTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { CapIsa(Isa::Avx512); }
    void everyRunIsItsScalarRun_data();
    void everyRunIsItsScalarRun();
    void everyRunWithAModelSectionIsItsScalarRun_data();
    void everyRunWithAModelSectionIsItsScalarRun() { everyRunIsItsScalarRun(); }
    void aFailedRunFailsAlone_data();
    void aFailedRunFailsAlone();
    void beamTablesKeepEveryTableOfABatch();
};

void BatchedModelTest::everyRunIsItsScalarRun_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("isa");
    const std::pair<const char*, Isa> caps[] = {
        {"widest", Isa::Avx512}, {"128-bit", Isa::Sse2}, {"one lane", Isa::Scalar}};
    for (const char* kind : {"random 1", "random 2", "random 3", "random 4", "random 5", "two years",
                             "thin mixed", "exponents mixed", "sites cycling", "at the sub-step cap"})
        for (const auto& [name, isa] : caps)
            QTest::addRow("%s, %s", kind, name) << QString(kind) << static_cast<int>(isa);
}

// The same with the model section's processes on (the five-layer loam
// unless named), in a function of its own for the time a function may take.
void BatchedModelTest::everyRunWithAModelSectionIsItsScalarRun_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("isa");
    const std::pair<const char*, Isa> caps[] = {
        {"widest", Isa::Avx512}, {"128-bit", Isa::Sse2}, {"one lane", Isa::Scalar}};
    for (const char* kind :
         {"model: roots", "model: table", "model: slow bottom", "model: range", "model: leaf-out",
          "model: dry air", "model: all five", "model: all five, any layers", "model: all five, two years",
          "model: roots, table, any layers", "model: all five, water year"})
        for (const auto& [name, isa] : caps)
            QTest::addRow("%s, %s", kind, name) << QString(kind) << static_cast<int>(isa);
    // The slowest (thin layers over tables), where lanes part ways most.
    QTest::addRow("model: all five, thin mixed, widest")
        << QString("model: all five, thin mixed") << static_cast<int>(Isa::Avx512);
}

void BatchedModelTest::everyRunIsItsScalarRun()
{
    QFETCH(QString, kind);
    QFETCH(int, isa);
    CapIsa(static_cast<Isa>(isa));
    const int width = BatchLanes();
    // Two full batches and one that is not; many more over the sites; one
    // and one more of the slowest (thin layers over a table).
    const int count = kind == "sites cycling"                 ? 60
                      : kind == "model: all five, thin mixed" ? width + 1
                                                              : 2 * width + 1;
    std::vector<EngineCase> cases = CasesOf(kind, count);
    QVERIFY(!cases.empty());
    Diagnostics climateWarnings;
    const ModelClimate climate = ReadModelClimate(cases[0].dataSet, cases[0].climateLines, climateWarnings);
    std::vector<BatchRun> runs(cases.size());
    std::vector<Diagnostics> diagnostics(cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        auto years = ReadModelYears(cases[k].dataSet, climate, diagnostics[k]);
        QVERIFY2(years, years ? "" : years.error().Line().c_str());
        runs[k].years = std::move(*years);
        runs[k].diagnostics = &diagnostics[k];
        runs[k].keepDays = k % 2 == 1;
    }
    // Batches of one key, in the order of the runs.
    BeamTables tables;
    std::vector<bool> done(runs.size());
    for (std::size_t k = 0; k < runs.size(); ++k) {
        if (done[k])
            continue;
        std::vector<BatchRun*> batch;
        for (std::size_t j = k; j < runs.size() && static_cast<int>(batch.size()) < width; ++j)
            if (!done[j] && BatchKey(runs[j]) == BatchKey(runs[k])) {
                batch.push_back(&runs[j]);
                done[j] = true;
            }
        SimulateBatch(batch, tables);
    }
    for (std::size_t k = 0; k < cases.size(); ++k) {
        Diagnostics scalarWarnings;
        SimulationOptions options;
        options.climate = &climate;
        options.keepDays = runs[k].keepDays;
        const auto scalar = SimulateDataSet(cases[k].dataSet, cases[k].climateLines, scalarWarnings, options);
        CompareResults(runs[k].result, scalar);
        QVERIFY(diagnostics[k].Warnings() == scalarWarnings.Warnings());
        if (kind == "at the sub-step cap" && k % 4 == 0)
            QVERIFY(std::ranges::any_of(diagnostics[k].Warnings(), [](const std::string& w) {
                return w.find("W504") != std::string::npos;
            }));
    }
}

// Inputs the reader would never let through, in lanes beside ordinary
// runs: each fails as its scalar run fails, on its day, and the others
// give their results as if they had run alone.
void BatchedModelTest::aFailedRunFailsAlone_data()
{
    QTest::addColumn<QString>("model");
    QTest::newRow("no model section") << QString();
    QTest::newRow("all five processes") << QString("model: all five");
    QTest::newRow("roots and a table") << QString("model: roots, table");
}

void BatchedModelTest::aFailedRunFailsAlone()
{
    QFETCH(QString, model);
    const int width = BatchLanes();
    if (width < 3)
        QSKIP("needs three lanes");
    EngineCase loam = LoamCase(3);
    if (!model.isEmpty())
        loam.dataSet.ModelSection = ModelSectionOf(model, loam.dataSet, 1);
    const auto input = Interpret(loam);
    QVERIFY(input);
    std::vector<ModelInput> inputs(static_cast<std::size_t>(width), *input);
    for (std::size_t k = 0; k < inputs.size(); ++k)
        inputs[k].parameters.layers[0].satConductivity = 5 + 7.0 * static_cast<double>(k);
    // No number for the bottom layer's conductivity: its drainage is none.
    inputs[1].parameters.layers[2].satConductivity = std::numeric_limits<double>::quiet_NaN();
    inputs[2].parameters.layers[1].initialWater = 10 * 0.45 * 20.0;
    std::vector<BatchRun> runs(inputs.size());
    std::vector<Diagnostics> diagnostics(inputs.size());
    std::vector<BatchRun*> batch;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        runs[k].years = {inputs[k]};
        runs[k].diagnostics = &diagnostics[k];
        batch.push_back(&runs[k]);
    }
    BeamTables tables;
    SimulateBatch(batch, tables);
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const auto scalar = RunWaterBalance(inputs[k]);
        QCOMPARE(runs[k].result.has_value(), scalar.has_value());
        if (!scalar) {
            QCOMPARE(runs[k].result.error().code, 501);
            QCOMPARE(runs[k].result.error().text, scalar.error().text);
            continue;
        }
        for (std::size_t b = 0; b < scalar->blocks.size(); ++b)
            for (std::size_t r = 0; r < scalar->blocks[b].values.size(); ++r)
                QCOMPARE(Bits(runs[k].result->years[0].budget.blocks[b].values[r]),
                         Bits(scalar->blocks[b].values[r]));
    }
    // A water table takes the place of the bottom's free drainage.
    if (!model.contains("table") && !model.contains("all five"))
        QVERIFY(!runs[1].result);
    QVERIFY(!runs[2].result);
    QVERIFY(runs[2].result.error().text.find("day record 1 ") == 0);
}

// A batch's runs hold their sites' tables for a year: a later run of the
// batch never takes one of them over, whichever sites came before.
void BatchedModelTest::beamTablesKeepEveryTableOfABatch()
{
    BeamTables tables;
    ModelParameters p;
    // Batches of runs on neighbouring slopes of 40, each batch starting at
    // a slope of its own: sites come back, at times while the tables kept
    // are all taken.
    std::uint32_t state = 12345;
    for (int batch = 0; batch < 400; ++batch) {
        state = state * 1103515245u + 12345u;
        const std::uint32_t start = (state & 0x7fffffffu) % 40;
        std::vector<std::pair<double, BeamRatioTable*>> held;
        for (std::uint32_t lane = 0; lane < kMaxLanes; ++lane) {
            p.slope = 1 + (start + lane) % 40;
            held.emplace_back(p.slope, &tables.For(p));
        }
        for (const auto& [slope, table] : held)
            QVERIFY(table->IsFor(p.latitude, slope, p.aspect));
    }
}

QTEST_APPLESS_MAIN(BatchedModelTest)
#include "test_batched_model.moc"
