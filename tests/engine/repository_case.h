#pragma once

// Cases made from the repository's data files, for the engine's tests.

#include "engine_fixture.h"

#include "run/water_budget.h"

#include "data/data_file.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace quilvan {

// A data file of the repository as an engine case; with a thickness every
// layer is made that thin (holding 0.29 of it at the start) and, with a
// conductivity, that permeable. Empty when the file cannot be read.
inline std::optional<EngineCase> RepositoryCase(const QString& file, const QString& thickness = {},
                                                const QString& conductivity = {})
{
    EngineCase c;
    const auto lines = ReadDataFile(QUILVAN_TEST_DATA "/../../" + file.toStdString(), c.dataSet);
    if (!lines)
        return std::nullopt;
    c.climateLines = *lines;
    if (!thickness.isEmpty()) {
        for (std::size_t i = 0; i < kMaxLayers; ++i) {
            c.dataSet.LayerThickness[i] = thickness.toStdString();
            c.dataSet.InitialWater[i] = Text(0.29 * thickness.toDouble());
            if (!conductivity.isEmpty())
                c.dataSet.SatConductivity[i] = conductivity.toStdString();
        }
    }
    return c;
}

inline const BudgetBlock& Annual(const EngineRun& run)
{
    return run.budget.blocks[kAnnualBlock];
}

// Runs the case; a failure is reported with its message.
inline EngineRun RunOrFail(const EngineCase& engineCase)
{
    EngineRun run = Simulate(engineCase);
    if (run.failure)
        qWarning("%s", run.failure->Line().c_str());
    return run;
}

} // namespace quilvan
