// The batched soil loop against the scalar one: every lane of a batch, day
// after day, holds the bits the scalar loop gives for that run alone, on
// every vector width this processor has, lanes whose days need different
// sub-steps and lanes that leave the common path included.

#include "engine_fixture.h"

#include "batched/isa.h"
#include "batched/soil_batch.h"
#include "processes/soil_water.h"
#include "processes/water_table.h"

#include <QtTest>

#include <bit>
#include <memory>

using namespace quilvan;
using namespace quilvan::batched;

namespace {

// One run of a batch: its input (which owns the curves its layers point
// to), its layers, and its water on each path.
struct LaneRun {
    std::unique_ptr<ModelInput> input;
    std::vector<Layer> layers;
    std::vector<double> scalarWater;
};

std::optional<EngineCase> FiveLayerCase(double thickness, double conductivity)
{
    EngineCase c;
    const auto lines = ReadDataFile(QUILVAN_TEST_DATA "/engine/five_layers.in", c.dataSet);
    if (!lines)
        return std::nullopt;
    c.climateLines = *lines;
    if (thickness > 0) {
        for (std::size_t i = 0; i < quilvan::kMaxLayers; ++i) {
            c.dataSet.LayerThickness[i] = Text(thickness);
            c.dataSet.InitialWater[i] = Text(0.29 * thickness);
            c.dataSet.SatConductivity[i] = Text(conductivity);
        }
    }
    return c;
}

// The cases of a row: kind "random N" (random valid sets of N layers),
// "thin mixed" (5 x 1 cm at Ks 5000 cm/d, 5 x 2 cm at 1000, and ordinary
// loam, in turn), "exponents mixed" (whole and fractional exponents); with
// ", slow bottoms" the bottom drain factors differ from lane to lane (0 a
// closed bottom), with ", tables" each lane drains to a water table of its
// own depth and has roots in every layer.
std::vector<EngineCase> CasesOf(const QString& row, int count)
{
    const QString kind = row.section(',', 0, 0);
    std::vector<EngineCase> cases;
    std::mt19937 rng(2024);
    if (kind.startsWith("random")) {
        const int layers = kind.section(' ', 1).toInt();
        while (static_cast<int>(cases.size()) < count) {
            EngineCase c = RandomCase(rng);
            if (c.dataSet.SoilLayerCount == std::to_string(layers) && Interpret(c))
                cases.push_back(std::move(c));
        }
        return cases;
    }
    for (int k = 0; k < count; ++k) {
        std::optional<EngineCase> c;
        if (kind == "thin mixed") {
            c = k % 3 == 0   ? FiveLayerCase(1, 5000)
                : k % 3 == 1 ? FiveLayerCase(2, 1000)
                             : FiveLayerCase(0, 0);
            c->dataSet.ConductivityIncrements = k % 2 ? "24" : "6";
        } else {
            c = FiveLayerCase(0, 0);
            const char* exponents[] = {"11", "2.5", "4", "0.7", "1", "10", "11.5", "25"};
            c->dataSet.UnsatConductivityExponent = exponents[k % 8];
        }
        cases.push_back(std::move(*c));
    }
    return cases;
}

std::uint64_t Bits(double v)
{
    return std::bit_cast<std::uint64_t>(v);
}

} // namespace

class BatchedSoilTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { CapIsa(Isa::Avx512); }
    void everyLaneIsTheScalarLoop_data();
    void everyLaneIsTheScalarLoop();
};

void BatchedSoilTest::everyLaneIsTheScalarLoop_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("isa");
    const std::pair<const char*, Isa> caps[] = {
        {"avx512", Isa::Avx512}, {"avx2", Isa::Avx2}, {"128-bit", Isa::Sse2}, {"one lane", Isa::Scalar}};
    for (const char* kind : {"random 1", "random 2", "random 3", "random 4", "random 5", "thin mixed",
                             "exponents mixed", "random 3, slow bottoms", "thin mixed, slow bottoms",
                             "random 1, tables", "random 4, tables", "thin mixed, tables"})
        for (const auto& [name, isa] : caps)
            QTest::addRow("%s, %s", kind, name) << QString(kind) << static_cast<int>(isa);
}

void BatchedSoilTest::everyLaneIsTheScalarLoop()
{
    QFETCH(QString, kind);
    QFETCH(int, isa);
    CapIsa(static_cast<Isa>(isa));
    const int width = BatchLanes();
    if (static_cast<Isa>(isa) == Isa::Avx512 && width < 8)
        QSKIP("no AVX-512 on this processor");
    // A full batch, and one with a lane left over, where there is room.
    for (const int lanes : {width, std::max(1, width - 1)}) {
        std::vector<LaneRun> runs;
        std::array<const Layer*, kMaxLanes> runLayers{};
        for (EngineCase& c : CasesOf(kind, lanes)) {
            LaneRun& run = runs.emplace_back();
            auto input = Interpret(c);
            QVERIFY(input);
            run.input = std::make_unique<ModelInput>(std::move(*input));
            run.layers = MakeLayers(run.input->parameters);
            run.scalarWater = ModelState::Initial(run.input->parameters).water;
        }
        const int layerCount = static_cast<int>(runs[0].layers.size());
        const bool tables = kind.contains("tables");
        const int rootLayers = tables ? layerCount : std::min(layerCount, 2);
        SoilBatch batch;
        for (int lane = 0; lane < lanes; ++lane)
            runLayers[static_cast<std::size_t>(lane)] = runs[static_cast<std::size_t>(lane)].layers.data();
        SetLayers(batch, lanes, runLayers, layerCount, rootLayers);
        // Each lane's bottom: its drain factor, its table from 5 cm to 3 m
        // below the bottom layer's centre.
        std::vector<double> factors(static_cast<std::size_t>(lanes), 1.0);
        std::vector<std::unique_ptr<WaterTableLink>> links(static_cast<std::size_t>(lanes));
        for (std::size_t l = 0; l < static_cast<std::size_t>(lanes); ++l) {
            if (kind.contains("slow bottoms") || tables)
                factors[l] = std::array{0.0, 0.3, 1.0, 0.6}[l % 4];
            if (tables)
                links[l] = std::make_unique<WaterTableLink>(runs[l].layers.back(),
                                                            5 + 70 * static_cast<double>(l % 5), factors[l]);
            SetBottom(batch, static_cast<int>(l), factors[l], links[l].get());
        }
        for (int lane = 0; lane < lanes; ++lane)
            for (std::size_t k = 0; k < static_cast<std::size_t>(layerCount); ++k)
                batch.water[k][static_cast<std::size_t>(lane)] =
                    runs[static_cast<std::size_t>(lane)].scalarWater[k];
        int divergentDays = 0;
        for (int lane = 0; lane < lanes; ++lane) {
            const ModelParameters& p = runs[static_cast<std::size_t>(lane)].input->parameters;
            batch.nsub[static_cast<std::size_t>(lane)] = p.subSteps;
            batch.cap[static_cast<std::size_t>(lane)] = p.subStepCap;
        }
        for (std::size_t day = 0; day < 365; ++day) {
            std::vector<DayRecord> scalar(static_cast<std::size_t>(lanes));
            // Sinks that differ from lane to lane and day to day.
            const auto demandOf = [&](std::size_t l) {
                SoilDemand demand{
                    runs[l].input->climate.days[day].rain,
                    0.05 + 0.01 * static_cast<double>((day + l) % 30),
                    {0.02 * static_cast<double>(day % 11), 0.015 * static_cast<double>((day + 3 * l) % 7)}};
                for (std::size_t k = 2; k < static_cast<std::size_t>(rootLayers); ++k)
                    demand.uptake[k] = 0.01 * static_cast<double>((day + k + l) % 5);
                demand.bottomFactor = factors[l];
                demand.waterTable = links[l].get();
                return demand;
            };
            std::vector<DaySteps> steps;
            for (int lane = 0; lane < lanes; ++lane) {
                const auto l = static_cast<std::size_t>(lane);
                const ModelParameters& p = runs[l].input->parameters;
                const SoilDemand demand = demandOf(l);
                steps.push_back(DaySubSteps(runs[l].layers, runs[l].scalarWater, demand.throughfall,
                                            p.subSteps, p.subStepCap, demand.bottomFactor,
                                            demand.waterTable));
                batch.dayThroughfall[l] = demand.throughfall;
            }
            // The batch's count of the day's sub-steps is the scalar one.
            DaySubStepsBatch(batch);
            for (std::size_t l = 0; l < static_cast<std::size_t>(lanes); ++l) {
                QCOMPARE(batch.daySteps[l], steps[l].steps);
                QCOMPARE(batch.cappedLayer[l], steps[l].cappedLayer);
            }
            int fewest = 1 << 30;
            int most = 0;
            for (int lane = 0; lane < lanes; ++lane) {
                const auto l = static_cast<std::size_t>(lane);
                LaneRun& run = runs[l];
                const ModelParameters& p = run.input->parameters;
                const SoilDemand demand = demandOf(l);
                const std::size_t season = day % 90 < 45 ? 0 : 1;
                const int n = steps[l].steps;
                fewest = std::min(fewest, n);
                most = std::max(most, n);
                SetDay(batch, lane, demand, season, n);
                SoilWaterDay(run.layers, run.scalarWater, demand, season, rootLayers, n, scalar[l]);
            }
            divergentDays += fewest != most;
            SoilWaterBatchDay(batch);
            for (int lane = 0; lane < lanes; ++lane) {
                const auto l = static_cast<std::size_t>(lane);
                const DayRecord& s = scalar[l];
                for (std::size_t k = 0; k < static_cast<std::size_t>(layerCount); ++k)
                    QCOMPARE(Bits(batch.water[k][l]), Bits(runs[l].scalarWater[k]));
                QCOMPARE(Bits(batch.infiltration[l]), Bits(s.infiltration));
                QCOMPARE(Bits(batch.runoff[l]), Bits(s.runoff));
                QCOMPARE(Bits(batch.soilEvap[l]), Bits(s.soilEvap));
                QCOMPARE(Bits(batch.drainageOut[l]), Bits(s.drainage));
                for (std::size_t k = 0; k < 2; ++k)
                    QCOMPARE(Bits(batch.uptake[k][l]), Bits(s.uptake[k]));
                for (std::size_t k = 0; k < 3; ++k)
                    QCOMPARE(Bits(batch.deepUptake[k][l]), Bits(s.uptake[k + 2]));
                for (std::size_t k = 0; k < 4; ++k)
                    QCOMPARE(Bits(batch.interfaceFlux[k][l]), Bits(s.interfaceFlux[k]));
            }
        }
        if (kind.startsWith("thin mixed") && lanes > 1)
            QVERIFY(divergentDays > 0);
    }
}

QTEST_APPLESS_MAIN(BatchedSoilTest)
#include "test_batched_soil.moc"
