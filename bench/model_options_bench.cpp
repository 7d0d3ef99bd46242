// Times each process of the model section, and all five on, against the
// model without them (version 2) in the same run: one simulated year of a
// data file (by default five layers, 24 sub-steps a day) in interleaved
// rounds, the order of the variants turning each round; the medians, their
// ratio to version 2's and the median of the rounds' ratios. The water
// table's link is made once per run (and kept by the thread for the next
// run of the same soil): its making is timed on its own. Then the same for
// 40 years of the lowland station's generated weather, per simulated year.
//
//   model_options_bench [DATA_FILE] [ROUNDS]

#include "bench_support.h"
#include "input/model_input.h"
#include "processes/soil_layer.h"
#include "processes/water_table.h"
#include "run/water_budget.h"

#include "common/number_format.h"
#include "data/climate_blocks.h"
#include "data/data_file.h"
#include "weather/climate_statistics.h"
#include "weather/generated_climate.h"
#include "weather/weather_generator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace quilvan;
using namespace quilvan::bench;

namespace {

volatile double g_sink;

struct Variant {
    std::string name;
    std::vector<std::string> section; // none: version 2
    std::vector<ModelInput> years;
    std::vector<double> times; // ms per simulated year, one a round
    std::vector<double> ratios;
};

// The years run one after another, as a run of the data set does; ms per year.
double RunYears(const Variant& variant)
{
    ModelState state = ModelState::Initial(variant.years.front().parameters);
    const auto start = Clock::now();
    for (const ModelInput& year : variant.years) {
        const auto budget = RunWaterBalance(year, state);
        if (!budget) {
            std::fprintf(stderr, "model_options_bench: %s: %s\n", variant.name.c_str(),
                         budget.error().Line().c_str());
            std::exit(5);
        }
        g_sink = budget->blocks[kAnnualBlock][BudgetQuantity::TotalEt];
    }
    return Milliseconds(Clock::now() - start) / static_cast<double>(variant.years.size());
}

std::vector<Variant> Variants(const InputDataSet& dataSet, int lines, double tableDepth)
{
    const std::string table = "water_table_depth_cm = " + NumberText(tableDepth);
    const std::string range = "temperature_range_C = 5.5 6.5 8 10 11 10.5 10.5 10 9 7.5 5.5 5";
    std::vector<Variant> variants = {
        {"version 2 (no model section)", {}, {}, {}, {}},
        {"roots in every layer", {"root_beta = 0.966"}, {}, {}, {}},
        {"water table 2.5 m down", {table}, {}, {}, {}},
        {"the day's temperature range", {range}, {}, {}, {}},
        {"leaf-out from warmth", {"leaf_out_degree_days = 150"}, {}, {}, {}},
        {"stomata that respond to dry air", {"vpd_half_kPa = 0.8"}, {}, {}, {}},
        {"all five",
         {"root_beta = 0.966", table, range, "leaf_out_degree_days = 150", "vpd_half_kPa = 0.8"},
         {},
         {},
         {}},
    };
    for (Variant& variant : variants) {
        InputDataSet set = dataSet;
        if (!variant.section.empty())
            set.ModelSection = variant.section;
        Diagnostics diagnostics;
        auto years = ReadModelYears(set, lines, diagnostics);
        if (!years) {
            std::fprintf(stderr, "model_options_bench: %s: %s\n", variant.name.c_str(),
                         years.error().Line().c_str());
            std::exit(2);
        }
        variant.years = std::move(*years);
    }
    return variants;
}

void Measure(std::vector<Variant>& variants, int rounds)
{
    for (Variant& variant : variants)
        RunYears(variant); // warm up: the thread's beam ratios and link
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> times(variants.size());
        for (std::size_t k = 0; k < variants.size(); ++k) {
            const std::size_t v = (k + static_cast<std::size_t>(round)) % variants.size();
            times[v] = RunYears(variants[v]);
        }
        for (std::size_t v = 0; v < variants.size(); ++v) {
            variants[v].times.push_back(times[v]);
            variants[v].ratios.push_back(times[v] / times[0]);
        }
    }
    const double base = Median(variants[0].times);
    for (const Variant& variant : variants)
        std::printf(
            "  %-34s median %8.3f ms a year, %.3f times version 2 (median of the rounds' ratios %.3f)\n",
            variant.name.c_str(), Median(variant.times), Median(variant.times) / base,
            Median(variant.ratios));
    std::printf("  goal: all five at most 1.3 times version 2\n");
}

} // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : QUILVAN_BENCH_DATA;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 41;
    InputDataSet dataSet;
    const auto lines = ReadDataFile(path, dataSet);
    if (!lines) {
        std::fprintf(stderr, "model_options_bench: %s\n", lines.error().Message().c_str());
        return 2;
    }
    double depth = 0;
    {
        Diagnostics diagnostics;
        const auto input = ReadModelInput(dataSet, *lines, diagnostics);
        if (!input) {
            std::fprintf(stderr, "model_options_bench: %s\n", input.error().Line().c_str());
            return 2;
        }
        for (const SoilLayer& layer : input->parameters.layers)
            depth += layer.thickness;
        std::printf("data file: %s\nlayers: %zu (%.0f cm), sub-steps a day: %d, %d rounds\n", path.c_str(),
                    input->parameters.layers.size(), depth, input->parameters.subSteps, rounds);
        // The link, made for every run of a soil the thread has not run before.
        const std::vector<Layer> layers = MakeLayers(input->parameters);
        const double gap = 250 - (depth - 0.5 * input->parameters.layers.back().thickness);
        std::vector<double> makes;
        for (int round = 0; round < rounds; ++round) {
            const auto start = Clock::now();
            const WaterTableLink link(layers.back(), gap, 1.0);
            makes.push_back(Milliseconds(Clock::now() - start));
            g_sink = link.Flux(100);
        }
        std::printf("water-table link, made once per run: median %.3f ms\n", Median(makes));
    }
    const double tableDepth = std::max(250.0, depth + 10);

    std::printf("one simulated year of the data file:\n");
    std::vector<Variant> one = Variants(dataSet, *lines, tableDepth);
    Measure(one, rounds);

    // 40 years of generated weather in place of the file's climate.
    const auto statistics = ReadClimateStatistics(QUILVAN_BENCH_CLIMATE);
    if (!statistics) {
        std::fprintf(stderr, "model_options_bench: %s\n", statistics.error().Message().c_str());
        return 2;
    }
    std::vector<ClimateBlockRows> blocks;
    for (int year = 1961; year < 2001; ++year) {
        GeneratedClimate climate =
            MakeGeneratedClimate("lowland-52n.txt", year, 5, GenerateWeatherYear(*statistics, 52.1, year, 5));
        blocks.push_back({climate.title, climate.monthLengthLine, std::move(climate.dayRows)});
    }
    InputDataSet forty = dataSet;
    forty.ClimateLines = {};
    forty.ClimateTable = {};
    forty.ClimateLines[0] = blocks[0].title;
    forty.ClimateLines[1] = blocks[0].monthLengths;
    const auto firstDays = DayLinesOfRows(blocks[0].days);
    for (std::size_t r = 0; r < blocks[0].days.size(); ++r) {
        forty.ClimateTable[r] = blocks[0].days[r];
        forty.ClimateLines[r + 2] = firstDays[r];
    }
    forty.FurtherClimateBlocks.clear();
    for (std::size_t b = 1; b < blocks.size(); ++b)
        forty.FurtherClimateBlocks.push_back(
            {blocks[b].title, blocks[b].monthLengths, DayLinesOfRows(blocks[b].days)});
    std::printf("40 years of generated lowland weather, per simulated year:\n");
    std::vector<Variant> many = Variants(forty, 2 + static_cast<int>(blocks[0].days.size()), tableDepth);
    Measure(many, std::max(3, rounds / 4));
    return 0;
}
