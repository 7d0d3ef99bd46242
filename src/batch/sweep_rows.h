#pragma once

#include "batch/sweep_plan.h"
#include "batch/sweep_runs.h"

#include "batched/batch_run.h"
#include "input/field_reader.h"

#include <memory>
#include <span>
#include <vector>

namespace quilvan::batch {

// A run of a set of values for a caller that wants more of it than the
// sweep's text: what went wrong putting the values in, or the engine's
// warnings and the simulation (its days with SweepModel::keepDays).
struct SetRun {
    std::string refused; // why the values could not go in; empty when they went in
    Diagnostics diagnostics;
    std::expected<Simulation, EngineFailure> simulation = std::unexpected(EngineFailure{503, "not run"});
};

// One thread's runs of plan rows. Rows that share a layer count run
// together on the batched model, a run in each lane of a vector, when the
// processor has vectors and the sweep is not asked for the scalar model;
// every other row runs on the scalar model. Either way a row's text is the
// one its run alone on the scalar model gives. A data set with a model
// section runs on the scalar model only: the batched one lacks its processes,
// and so do runs that keep their days, which the batched model does not.
class RowRunner {
public:
    RowRunner(const SweepModel& model, CsvForm form);

    // The rows a call to Run takes at best.
    std::size_t GroupSize() const { return m_group; }
    // The rows, in their order.
    std::vector<RunText> Run(std::span<const PlanRow> rows);
    // The sets of values, each run into out's element of its place.
    void RunSets(std::span<const std::vector<Override>* const> sets, std::span<SetRun> out);

private:
    void RunScalar(const std::vector<Override>& set, SetRun& out);

    RunText TextOf(const PlanRow& row, const Diagnostics& diagnostics,
                   const std::expected<Simulation, EngineFailure>& simulation) const;

    const SweepModel& m_model;
    CsvForm m_form;
    // The thread's copy of the parameters, which each row leaves as it found it.
    InputDataSet m_dataSet;
    std::unique_ptr<NumberMemo> m_numbers;
    batched::BeamTables m_tables;
    int m_lanes = 1;
    std::size_t m_group = 1;
};

} // namespace quilvan::batch
