/*
 * Helpers that carry a data set through a whole simulation and read numbers back from the result.
 * A case, built in code or read by FileCase, can be given model section lines by WithSection; Run
 * then simulates it, and Annual and Sum read its yearly budgets. RandomSection needs the profile's
 * depth first, which ProfileDepth supplies.
 */
#pragma once

// What the model section's whole-run tests share: a case with a section, a
// run with its checks, annual sums, the lowland station's generated years.

#include "engine_fixture.h"

#include "run/simulation.h"

#include "data/data_file.h"
#include "weather/climate_statistics.h"
#include "weather/generated_climate.h"
#include "weather/weather_generator.h"

#include <QtTest>

#include <expected>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace quilvan::sectiontest {

using R = BudgetQuantity;

inline std::vector<std::string> Lines(const QStringList& lines)
{
    std::vector<std::string> out;
    for (const QString& line : lines)
        out.push_back(line.toStdString());
    return out;
}

// Works on its own copy of the case; the lines replace a section already there.
inline EngineCase WithSection(EngineCase c, const QStringList& lines)
{
    c.dataSet.ModelSection = Lines(lines);
    return c;
}

inline std::expected<Simulation, EngineFailure> Run(const EngineCase& c, bool days = false,
                                                    Diagnostics* diagnostics = nullptr)
{
    // Warnings collected here are lost on return, so a test that checks them must pass its own
    // diagnostics.
    Diagnostics local;
    SimulationOptions options;
    options.keepDays = days;
    return SimulateDataSet(c.dataSet, c.climateLines, diagnostics ? *diagnostics : local, options);
}

// The year is not range-checked, and the reference points into s, which must outlive it.
inline const BudgetBlock& Annual(const Simulation& s, std::size_t year = 0)
{
    return s.years[year].budget.blocks[kAnnualBlock];
}

inline double Sum(const Simulation& s, R row)
{
    double sum = 0;
    for (std::size_t y = 0; y < s.years.size(); ++y)
        sum += Annual(s, y)[row];
    return sum;
}

inline std::optional<EngineCase> FileCase(const std::string& path)
{
    EngineCase c;
    const auto lines = ReadDataFile(path, c.dataSet);
    if (!lines)
        return std::nullopt;
    c.climateLines = *lines;
    return c;
}

// No energy for evaporation and no leaves: nothing leaves the soil but at its bottom.
inline void RemoveSinks(EngineCase& c)
{
    c.dataSet.MinLeafAreaIndex = "0";
    c.dataSet.MaxLeafAreaIndex = "0";
    c.dataSet.SoilNetFluxVariation = "0";
    c.dataSet.LitterResistance = "1000";
    // Stops two short of the line count: 367 lines clear rows 0 to 364.
    for (int r = 0; r < c.climateLines - 2; ++r)
        c.dataSet.ClimateTable[static_cast<std::size_t>(r)][2] = "0";
}

// A case that cannot be interpreted gives 0, the same as no depth at all.
inline double ProfileDepth(const EngineCase& c)
{
    const auto input = Interpret(c);
    double depth = 0;
    if (input)
        for (const SoilLayer& layer : input->parameters.layers)
            depth += layer.thickness;
    return depth;
}

// Every process on, with random values.
inline QStringList RandomSection(std::mt19937& rng, double depth)
{
    QStringList range;
    for (int m = 0; m < 12; ++m)
        range << QString::number(Uniform(rng, 0, 15), 'f', 2);
    // Braced items are evaluated in order, so reordering them changes what a seed yields. The
    // table lies at least 10 cm below the given depth: 100 gives 110 to 2100.
    return {"root_beta = " + QString::number(Uniform(rng, 0.85, 0.995), 'g', 6),
            "water_table_depth_cm = " + QString::number(depth + Uniform(rng, 10, 2000), 'f', 1),
            "bottom_drain_factor = " + QString::number(Uniform(rng, 0, 1), 'f', 3),
            "temperature_range_C = " + range.join(' '),
            "leaf_out_degree_days = " + QString::number(Uniform(rng, 20, 800), 'f', 1),
            "degree_day_base_C = " + QString::number(Uniform(rng, -2, 10), 'f', 1),
            "vpd_half_kPa = " + QString::number(Uniform(rng, 0.2, 3), 'f', 2)};
}

} // namespace quilvan::sectiontest
