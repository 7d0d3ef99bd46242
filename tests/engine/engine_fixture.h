#pragma once

#include "input/diagnostics.h"
#include "input/model_input.h"
#include "run/water_budget.h"

#include "data/data_file.h"
#include "data/input_data_set.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace quilvan {

// A data set as the engine reads it, with the count of climate lines that
// the data file reader would have returned.
struct EngineCase {
    InputDataSet dataSet;
    int climateLines = 0;
};

// A synthetic year: seasonal sine curves for radiation, temperature and
// humidity, and seeded random rain (or a fixed daily amount).
struct ClimateShape {
    int days = 365;          // day records written
    int februaryLength = 28; // on the month-length line
    int startMonth = 1;
    std::uint32_t seed = 1;
    double rainScale = 1.0;
    std::optional<double> dailyRain; // every day the same rain instead of random rain
    double radiationScale = 1.0;
    std::string title = "Synthetic climate";
};

// Uniform in [low, high) from the generator's raw output, the same on every
// platform (the standard's distributions are not).
double Uniform(std::mt19937& rng, double low, double high);

// The full text of a number, so a value read back is the value written.
std::string Text(double value);

// A four-layer loam under a deciduous canopy at 45 degrees north, every
// field given (layers 1..layerCount use the loam values).
EngineCase LoamCase(int layerCount = 4, const ClimateShape& climate = {});

// A grass-like cover under the weather of FAO-56 Example 18 (Uccle, 6 July:
// Rs 22.07 MJ m-2 d-1, e_a 1.409 kPa, T 16.9 C, u2 2.078 m/s, P 100.1 kPa) on
// every day from July: a dense canopy sends no energy to the soil, r_c = 100 *
// 7 / (0.5 * 20) = 70 s/m, no interception store, a wet soil.
EngineCase Fao56Example18Case();

// Marks "N/A" every parameter the engine can do without (it then uses its
// defaults) and the optional climate columns (radiation, vapour, wind) of
// every day: rain and temperature stay.
void MarkOptionalValuesMissing(EngineCase& c);

// Replaces the climate section.
void SetClimate(EngineCase& engineCase, const ClimateShape& climate);

// The climate block SetClimate writes for the shape.
ClimateBlockRows ShapedBlock(const ClimateShape& climate);

// A shaped block of the given title, seed and length (366 days: February 29).
ClimateBlockRows TitledBlock(const std::string& title, std::uint32_t seed, int days = 365);

// Replaces the climate section by these blocks, one a year (at least one).
void SetClimateBlocks(EngineCase& engineCase, const std::vector<ClimateBlockRows>& blocks);

// A random valid parameter set and climate for the balance checks.
EngineCase RandomCase(std::mt19937& rng);

std::expected<ModelInput, EngineFailure> Interpret(const EngineCase& engineCase,
                                                   Diagnostics* diagnostics = nullptr);

// Interprets and runs; the test fails (through the returned failure) if either step does.
struct EngineRun {
    std::optional<EngineFailure> failure;
    WaterBudget budget;
    std::vector<DayRecord> days;
    ModelInput input;
};
EngineRun Simulate(const EngineCase& engineCase);
// The same with the soil water loop's cap of sub-steps a day set (0: Nsub
// doubled six times and no more, the cap before the cap of sub-steps).
EngineRun Simulate(const EngineCase& engineCase, int subStepCap);

// The data file for the case, as the front end would write it.
std::string DataFileText(const EngineCase& engineCase);

// count years of the lowland station's generated weather from firstYear.
std::vector<ClimateBlockRows> GeneratedYears(int firstYear, int count);

} // namespace quilvan
