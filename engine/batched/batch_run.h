#pragma once

// Runs of one climate simulated together: each run's day up to its soil
// step on its own, the soil loop of all of them at once in the lanes of a
// vector (soil_batch.h), the rest of the day on its own again. A run gives
// what SimulateDataSet gives for its data set, to the bit; a run that fails
// fails alone, with the failure the scalar run gives, and the others go on.

#include "batched/soil_batch.h"
#include "input/diagnostics.h"
#include "input/model_input.h"
#include "processes/water_table.h"
#include "run/simulation.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quilvan::batched {

// One run of a batch: its input as ReadModelYears read it, where its
// warnings go on, and its result.
struct BatchRun {
    std::vector<ModelInput> years; // one per climate block, at least one
    Diagnostics* diagnostics = nullptr;
    std::optional<int> startYear; // as SimulationOptions has it
    bool keepDays = false;        // fill each BudgetYear's days, as SimulationOptions does
    std::expected<Simulation, EngineFailure> result = std::unexpected(EngineFailure{503, "not simulated"});
};

// The runs that may share a batch with this one: those of the same layer
// count, the key, over the same climate. 0: this run takes the scalar model.
int BatchKey(const BatchRun& run);

// The beam ratio tables of the sites a thread's batches ran last, and the
// links to the water tables of the soils they ran last: both are pure
// functions of what they are made for, so that runs may share one.
class BeamTables {
public:
    BeamRatioTable& For(const ModelParameters& p);
    // The link of p's water table below bottom (p's bottom layer), or none
    // without one; valid while no more than a batch's runs ask for others.
    const WaterTableLink* LinkFor(const ModelParameters& p, const Layer& bottom);

private:
    struct Kept {
        std::unique_ptr<BeamRatioTable> table;
        std::uint64_t used = 0; // when For last gave it
    };
    struct KeptLink {
        std::unique_ptr<WaterTableLink> link;
        std::uint64_t used = 0;
    };
    std::vector<Kept> m_tables;
    std::vector<KeptLink> m_links;
    std::uint64_t m_clock = 0;
};

// Simulates up to BatchLanes() runs of one key over one climate (the same
// blocks, read once) together, filling each run's result.
void SimulateBatch(std::span<BatchRun* const> runs, BeamTables& tables);

} // namespace quilvan::batched
