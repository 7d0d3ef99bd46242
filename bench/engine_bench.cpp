// Times the engine on one data file (by default five layers, 24 sub-steps a
// day): the model alone per simulated year, and 1,000 whole runs from the
// data set in memory to the output text, as a parameter sweep makes them.
//
//   engine_bench [DATA_FILE] [RUNS]

#include "budget_file.h"
#include "model_input.h"
#include "water_budget.h"

#include "data/data_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace quilvan;

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The output text of one whole run, or empty on failure.
std::string WholeRun(const InputDataSet& dataSet, int lines)
{
    Diagnostics diagnostics;
    const auto input = ReadModelInput(dataSet, lines, diagnostics);
    if (!input)
        return {};
    const auto budget = RunWaterBalance(*input);
    if (!budget || CheckWaterBudget(*budget, static_cast<int>(input->parameters.layers.size())))
        return {};
    const auto& climate = input->climate;
    return FormatBudgetFile(
        *budget, MonthLabels(climate, BudgetStartYear(climate.title, std::nullopt, climate.monthLength[1],
                                                      climate.startMonth)));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : QUILVAN_BENCH_DATA;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    InputDataSet dataSet;
    const auto lines = ReadDataFile(path, dataSet);
    if (!lines) {
        std::fprintf(stderr, "engine_bench: %s\n", lines.error().Message().c_str());
        return 2;
    }
    Diagnostics diagnostics;
    const auto input = ReadModelInput(dataSet, *lines, diagnostics);
    if (!input) {
        std::fprintf(stderr, "engine_bench: %s\n", input.error().Line().c_str());
        return 2;
    }
    std::printf("data file: %s\nlayers: %zu, sub-steps a day: %d, days: %zu\n", path.c_str(),
                input->parameters.layers.size(), input->parameters.subSteps, input->climate.days.size());

    // The model alone: the best of several rounds, per simulated year.
    double annual = 0;
    std::vector<double> perYear;
    for (int round = 0; round < 20; ++round) {
        const auto start = Clock::now();
        const auto budget = RunWaterBalance(*input);
        const auto stop = Clock::now();
        if (!budget) {
            std::fprintf(stderr, "engine_bench: %s\n", budget.error().Line().c_str());
            return 5;
        }
        annual = (*budget).blocks[kAnnualBlock][BudgetQuantity::TotalEt];
        perYear.push_back(Milliseconds(stop - start));
    }
    std::sort(perYear.begin(), perYear.end());
    std::printf("model, one simulated year: best %.3f ms, median %.3f ms (annual TOTAL ET %.4f cm)\n",
                perYear.front(), perYear[perYear.size() / 2], annual);

    // Whole runs from the data set in memory to the output text.
    const std::string reference = WholeRun(dataSet, *lines);
    const auto start = Clock::now();
    std::size_t bytes = 0;
    for (int run = 0; run < runs; ++run) {
        const std::string text = WholeRun(dataSet, *lines);
        if (text != reference) {
            std::fprintf(stderr, "engine_bench: run %d gave another result\n", run + 1);
            return 5;
        }
        bytes += text.size();
    }
    const double total = Milliseconds(Clock::now() - start);
    std::printf("%d whole runs: %.1f ms, %.3f ms a run (%zu bytes of output)\n", runs, total, total / runs,
                bytes);
    return 0;
}
