// The day's soil water loop alone: a year of one batch of runs (the data
// set's, with the first layer's conductivity varied from run to run) on the
// scalar loop, run after run, and on the batched loop, every run a lane, at
// each vector width this processor has. Rounds take turns; medians per run
// and year, and how many times faster the batch is.
//
//   batched_soil_bench [DATA_FILE] [ROUNDS]

#include "batched/isa.h"
#include "batched/soil_batch.h"
#include "input/model_input.h"
#include "processes/soil_water.h"
#include "run/water_budget.h"

#include "data/data_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace quilvan;
using namespace quilvan::batched;

namespace {

using Clock = std::chrono::steady_clock;

// Sorts its own copy, so the caller's order stays. An even count gives the upper of the two middle
// values: four values return the third smallest. The list must not be empty, which main ensures by
// running at least one round.
double Median(std::vector<double> values)
{
    std::ranges::sort(values);
    return values[values.size() / 2];
}

// The input sits behind a pointer, so its address stays the same when the vector of runs grows and
// moves its elements.
struct Run {
    std::unique_ptr<ModelInput> input;
    std::vector<Layer> layers;
};

// Only the rain changes from day to day; the rest is constant. Both loops take their demand from
// here, so they are given the same work.
SoilDemand DemandOf(const Run& run, std::size_t day)
{
    return {run.input->climate.days[day].rain, 0.1, {0.15, 0.08}};
}

// Seconds for the year of every run, one run after another.
double ScalarYear(std::vector<Run>& runs)
{
    const auto start = Clock::now();
    for (Run& run : runs) {
        const ModelParameters& p = run.input->parameters;
        // Every call starts again from the initial water, so each round repeats the same year.
        std::vector<double> water = ModelState::Initial(p).water;
        for (std::size_t day = 0; day < run.input->climate.days.size(); ++day) {
            const SoilDemand demand = DemandOf(run, day);
            // The count depends on the water at the start of the day, so it has to be found before
            // SoilWaterDay runs.
            const int steps =
                DaySubSteps(run.layers, water, demand.throughfall, p.subSteps, p.subStepCap).steps;
            DayRecord record;
            SoilWaterDay(run.layers, water, demand, day < 180 ? 0 : 1, p.RootLayerCount(), steps, record);
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds for the year of the runs in batches of the target's width.
double BatchedYear(std::vector<Run>& runs, int width)
{
    const auto start = Clock::now();
    SoilBatch batch;
    std::vector<double> water;
    for (std::size_t first = 0; first < runs.size(); first += static_cast<std::size_t>(width)) {
        // The last batch may be short: 10 runs at width 4 give batches of 4, 4 and 2 lanes.
        const int lanes =
            static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(width), runs.size() - first));
        std::array<const Layer*, kMaxLanes> layers{};
        for (int lane = 0; lane < lanes; ++lane)
            layers[static_cast<std::size_t>(lane)] =
                runs[first + static_cast<std::size_t>(lane)].layers.data();
        // The first run's layer count, and below its number of days, serve for every lane. That
        // holds because main varies only a conductivity within one data set.
        const int layerCount = static_cast<int>(runs[first].layers.size());
        SetLayers(batch, lanes, layers, layerCount);
        for (int lane = 0; lane < lanes; ++lane) {
            const auto initial =
                ModelState::Initial(runs[first + static_cast<std::size_t>(lane)].input->parameters);
            // The batch stores water by layer, then lane, so one run's profile is a column across
            // the rows.
            for (std::size_t k = 0; k < initial.water.size(); ++k)
                batch.water[k][static_cast<std::size_t>(lane)] = initial.water[k];
        }
        for (std::size_t day = 0; day < runs[first].input->climate.days.size(); ++day) {
            for (int lane = 0; lane < lanes; ++lane) {
                const Run& run = runs[first + static_cast<std::size_t>(lane)];
                const SoilDemand demand = DemandOf(run, day);
                water.resize(static_cast<std::size_t>(layerCount));
                // Gathers the lane's column into the contiguous form DaySubSteps takes; this
                // copying counts in the batched time.
                for (std::size_t k = 0; k < water.size(); ++k)
                    water[k] = batch.water[k][static_cast<std::size_t>(lane)];
                const int steps =
                    DaySubSteps(run.layers, water, demand.throughfall, run.input->parameters.subSteps,
                                run.input->parameters.subStepCap)
                        .steps;
                // Each lane brings its own sub-step count. All lanes must be set before the single
                // SoilWaterBatchDay call below runs the day for the whole batch.
                SetDay(batch, lane, demand.throughfall, demand.soilEvap, {demand.uptake[0], demand.uptake[1]},
                       day < 180 ? 0 : 1, steps);
            }
            SoilWaterBatchDay(batch);
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string file = argc > 1 ? argv[1] : QUILVAN_BENCH_DEFAULT_IN;
    // Text that is not a number reads as 0 and so becomes one round.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    InputDataSet base;
    const auto lines = ReadDataFile(file, base);
    if (!lines) {
        std::fprintf(stderr, "batched_soil_bench: %s\n", lines.error().Message().c_str());
        return 2;
    }
    constexpr int kRuns = 64;
    std::vector<Run> runs;
    for (int k = 0; k < kRuns; ++k) {
        InputDataSet dataSet = base;
        char ks[32];
        // The 50.0 keeps the division in floating point: k = 0 gives 10.000, k = 1 gives 10.781
        // and k = 63 gives 59.219.
        std::snprintf(ks, sizeof ks, "%.3f", 10.0 + 50.0 * k / kRuns);
        dataSet.SatConductivity[0] = ks;
        Diagnostics diagnostics;
        auto input = ReadModelInput(dataSet, *lines, diagnostics);
        if (!input) {
            std::fprintf(stderr, "batched_soil_bench: %s\n", input.error().Line().c_str());
            return 2;
        }
        Run& run = runs.emplace_back();
        run.input = std::make_unique<ModelInput>(std::move(*input));
        run.layers = MakeLayers(run.input->parameters);
    }
    std::printf("soil loop, a year of %d runs of %s, %d rounds\n", kRuns, file.c_str(), rounds);
    for (const Isa isa : {Isa::Avx512, Isa::Avx2, Isa::Sse2}) {
        CapIsa(isa);
        // Read after the cap, since the lane count follows the target in force.
        const int width = BatchLanes();
        std::vector<double> scalar, batched;
        for (int r = 0; r < rounds; ++r) {
            // Scalar and batched alternate within a round, so a slow spell of the machine tends to
            // touch both.
            scalar.push_back(ScalarYear(runs) / kRuns);
            batched.push_back(BatchedYear(runs, width) / kRuns);
        }
        const double s = Median(scalar), b = Median(batched);
        std::printf("%-8s %d lanes: scalar %.1f us/run-year, batched %.1f us/run-year, %.2fx\n",
                    std::string(BatchTargetName()).c_str(), width, s * 1e6, b * 1e6, s / b);
    }
    return 0;
}
