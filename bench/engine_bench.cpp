// Times the engine's model on one data file (by default five layers, 24
// sub-steps a day) against a floor measured in the same run: 88,000 pow and
// 109,000 exp calls, each waiting on the one before, as version 1 of the
// model made them in a year of that file. Rounds of floor and model take
// turns; the medians and their ratio are printed, for a year of a site the
// thread has run before and for the first year of a site. The two thin
// permeable profiles of the convergence test (the file's layers made 1 cm
// with Ks 5000 cm/d and 2 cm with Ks 1000 cm/d, under 1.5 times its rain) follow,
// then whole runs from the data set in memory to the output text, and the
// largest error of the suction curve's exponential against long double.
//
//   engine_bench [DATA_FILE] [ROUNDS]

#include "bench_support.h"
#include "input/model_input.h"
#include "processes/retention_curve.h"
#include "run/simulation.h"
#include "run/water_budget.h"

#include "common/number_format.h"
#include "data/data_file.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace quilvan;
using namespace quilvan::bench;

namespace {

volatile double g_sink;

// The floor: each call's argument is the result of the one before, so the
// calls cannot overlap, as in the sweep down a soil column.
double Floor()
{
    const auto start = Clock::now();
    double x = 0.5;
    for (int k = 0; k < 88000; ++k)
        x = std::pow(0.55 + 0.4 * x, 11.0);
    for (int k = 0; k < 109000; ++k)
        x = std::exp(-3.0 * x);
    g_sink = x;
    return Milliseconds(Clock::now() - start);
}

struct Model {
    std::string name;
    ModelInput input;
};

// Without beamRatios the run reads its thread's table, where the site's
// beam ratios were summed by the rounds before (as for the later years of a
// run and later runs of the site); a fresh table makes it a first year.
double Year(const Model& model, std::optional<BeamRatioTable>* beamRatios = nullptr)
{
    ModelState state = ModelState::Initial(model.input.parameters);
    const auto start = Clock::now();
    const auto budget = RunWaterBalance(model.input, state, nullptr, beamRatios);
    const double ms = Milliseconds(Clock::now() - start);
    if (!budget) {
        std::fprintf(stderr, "engine_bench: %s\n", budget.error().Line().c_str());
        std::exit(5);
    }
    g_sink = budget->blocks[kAnnualBlock][BudgetQuantity::TotalEt];
    return ms;
}

std::expected<ModelInput, EngineFailure> Interpret(const InputDataSet& dataSet, int lines)
{
    Diagnostics diagnostics;
    return ReadModelInput(dataSet, lines, diagnostics);
}

// The data set with every layer made thin and permeable, under wetter weather.
InputDataSet ThinProfile(InputDataSet dataSet, int lines, double thickness, double conductivity)
{
    for (std::size_t i = 0; i < kMaxLayers; ++i) {
        dataSet.LayerThickness[i] = NumberText(thickness);
        dataSet.SatConductivity[i] = NumberText(conductivity);
        dataSet.InitialWater[i] = NumberText(0.29 * thickness);
    }
    for (int r = 0; r < lines - 2; ++r) {
        std::string& rain = dataSet.ClimateTable[static_cast<std::size_t>(r)][1];
        rain = NumberText(std::strtod(rain.c_str(), nullptr) * 1.5);
    }
    return dataSet;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : QUILVAN_BENCH_DATA;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 41;
    InputDataSet dataSet;
    const auto lines = ReadDataFile(path, dataSet);
    if (!lines) {
        std::fprintf(stderr, "engine_bench: %s\n", lines.error().Message().c_str());
        return 2;
    }
    std::vector<Model> models;
    const std::vector<std::pair<std::string, InputDataSet>> sets = {
        {"the data file", dataSet},
        {"5 x 1 cm, Ks 5000, wet", ThinProfile(dataSet, *lines, 1, 5000)},
        {"5 x 2 cm, Ks 1000, wet", ThinProfile(dataSet, *lines, 2, 1000)},
    };
    for (const auto& [name, set] : sets) {
        auto input = Interpret(set, *lines);
        if (!input) {
            std::fprintf(stderr, "engine_bench: %s\n", input.error().Line().c_str());
            return 2;
        }
        models.push_back({name, std::move(*input)});
    }
    const ModelInput& main = models[0].input;
    std::printf("data file: %s\nlayers: %zu, sub-steps a day: %d, days: %zu\n", path.c_str(),
                main.parameters.layers.size(), main.parameters.subSteps, main.climate.days.size());

    // Warm up, then floor and model in turn.
    Floor();
    Year(models[0]);
    std::vector<double> floors;
    std::vector<double> years;
    std::vector<double> ratios;
    std::vector<double> firstYears;
    for (int round = 0; round < rounds; ++round) {
        floors.push_back(Floor());
        years.push_back(Year(models[0]));
        ratios.push_back(years.back() / floors.back());
        std::optional<BeamRatioTable> newSite;
        firstYears.push_back(Year(models[0], &newSite));
    }
    const double floor = Median(floors);
    std::printf("floor, 88,000 pow + 109,000 exp dependent calls: median %.3f ms\n", floor);
    std::printf("model, one simulated year of %s (the site's beam ratios summed before): median %.3f ms, "
                "best %.3f ms\n",
                models[0].name.c_str(), Median(years), *std::min_element(years.begin(), years.end()));
    std::printf("ratio model / floor: %.3f (median of the %d rounds' ratios: %.3f)\n", Median(years) / floor,
                rounds, Median(ratios));
    std::printf(
        "model, the first year of a site (beam ratios summed in the run): median %.3f ms, ratio %.3f\n",
        Median(firstYears), Median(firstYears) / floor);

    for (std::size_t m = 1; m < models.size(); ++m) {
        std::vector<double> thinFloors;
        std::vector<double> thinYears;
        for (int round = 0; round < std::max(3, rounds / 8); ++round) {
            thinFloors.push_back(Floor());
            thinYears.push_back(Year(models[m]));
        }
        std::printf("model, one simulated year of %s: median %.2f ms, %.1f times the floor\n",
                    models[m].name.c_str(), Median(thinYears), Median(thinYears) / Median(thinFloors));
    }

    // Whole runs from the data set in memory to the output text.
    const int runs = 200;
    std::string reference;
    const auto start = Clock::now();
    for (int run = 0; run < runs; ++run) {
        Diagnostics diagnostics;
        const auto simulation = SimulateDataSet(dataSet, *lines, diagnostics);
        if (!simulation) {
            std::fprintf(stderr, "engine_bench: %s\n", simulation.error().Line().c_str());
            return 5;
        }
        const std::string text = FormatBudgetFile(*simulation);
        if (run == 0)
            reference = text;
        else if (text != reference) {
            std::fprintf(stderr, "engine_bench: run %d gave another result\n", run + 1);
            return 5;
        }
    }
    const double total = Milliseconds(Clock::now() - start);
    std::printf("%d whole runs, data set in memory to output text: %.3f ms a run\n", runs, total / runs);

    // Over the range the curve uses, [-700, 0], and densely near 0 where
    // sub-steps move the water by little.
    double worst = 0;
    double worstAt = 0;
    for (int k = 0; k <= 2000000; ++k) {
        const double u = k / 2000000.0;
        for (const double y : {-700.0 * u, -u, -1e-3 * u}) {
            const long double exact = std::exp(static_cast<long double>(y));
            const long double error = std::fabs((static_cast<long double>(CurveExp(y)) - exact) / exact);
            if (error > worst) {
                worst = static_cast<double>(error);
                worstAt = y;
            }
        }
    }
    std::printf("curve exp: largest relative error %.3g (%.2f units of 2^-52) at %.17g\n", worst,
                worst / 0x1p-52, worstAt);
    return 0;
}
