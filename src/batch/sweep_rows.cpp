/*
 * Runs sets of parameter values through the engine and turns each outcome into the text lines of a
 * sweep. Run gathers the rows' overrides, has RunSets simulate them and formats the results in row
 * order. With fewer than two lanes RunSets hands each set to RunScalar; otherwise it first reads
 * the input of every set, then simulates runs of equal key together. Both ways go through the one
 * mutable m_dataSet, so a set's values must be out of it before the next set's go in.
 */
#include "batch/sweep_rows.h"

#include "batch/model_run.h"

#include "batched/isa.h"
#include "batched/soil_batch.h"
#include "run/simulation.h"

#include <algorithm>
#include <optional>

namespace quilvan::batch {

namespace {

// A set's values put into the thread's copy of the parameters, taken out
// again when it goes.
class Applied {
public:
    // The arguments are held by reference and must outlive this object, since the destructor reads
    // the original parameters and the set again.
    Applied(InputDataSet& dataSet, const InputDataSet& parameters, const std::vector<Override>& set)
        : m_dataSet(dataSet), m_parameters(parameters), m_set(set), m_result(ApplyOverrides(dataSet, set))
    {
    }
    ~Applied()
    {
        // Every slot of the set is restored whether or not ApplyOverrides succeeded, so a set
        // refused halfway leaves nothing behind. A slot named twice is just copied back twice.
        for (const Override& o : m_set) {
            // A model key has no slot to restore by itself, so the whole section goes back,
            // together with its line.
            if (o.modelKey) {
                m_dataSet.ModelSection = m_parameters.ModelSection;
                m_dataSet.ModelSectionLine = m_parameters.ModelSectionLine;
                continue;
            }
            SlotText(m_dataSet, o.slot) = SlotText(m_parameters, o.slot);
        }
    }
    // A copy's destructor would take the values out while the first object still needs them in.
    Applied(const Applied&) = delete;
    Applied& operator=(const Applied&) = delete;
    // Why the values could not go in: empty when they went in.
    std::string Refusal() const { return m_result ? std::string() : m_result.error(); }

private:
    InputDataSet& m_dataSet;
    const InputDataSet& m_parameters;
    const std::vector<Override>& m_set;
    std::expected<void, std::string> m_result;
};

// One record of row number, exit code and message: row 7 with exit code 2 gives "7,2," and then
// the message as a CSV cell.
std::string FailureLine(const PlanRow& row, const EngineFailure& failure)
{
    return std::to_string(row.number) + "," + std::to_string(static_cast<int>(failure.Exit())) + "," +
           CsvCell(failure.Line()) + "\n";
}

} // namespace

// The text of a run: its warnings (a failed run's too: they may say why),
// then its budget or its failure.
RunText RowRunner::TextOf(const PlanRow& row, const Diagnostics& diagnostics,
                          const std::expected<Simulation, EngineFailure>& simulation) const
{
    RunText text;
    AppendWarningLines(text.warnings, std::to_string(row.number), diagnostics);
    if (!simulation)
        text.failure = FailureLine(row, simulation.error());
    else
        AppendBudgetCsvLines(text.results, *simulation, row.prefix, m_form);
    return text;
}

// The model is kept by reference and must outlive the runner; its parameters are copied, because
// each run changes them for a while.
RowRunner::RowRunner(const SweepModel& model, CsvForm form)
    : m_model(model), m_form(form), m_dataSet(model.parameters), m_numbers(std::make_unique<NumberMemo>())
{
    const bool scalarOnly = model.scalar || batched::IsaCap() == batched::Isa::Scalar;
    // With 4 lanes the group below is 8 rows; with 1 lane it is 1, and RunSets takes its scalar
    // path.
    m_lanes = scalarOnly ? 1 : batched::BatchLanes();
    // Two batches' rows, so that rows of another layer count among them
    // still find company.
    m_group = m_lanes > 1 ? 2 * static_cast<std::size_t>(m_lanes) : 1;
}

std::vector<RunText> RowRunner::Run(std::span<const PlanRow> rows)
{
    // Pointers into the rows spare copying the overrides; sets, runs and texts all share the rows'
    // indexes.
    std::vector<const std::vector<Override>*> sets;
    for (const PlanRow& row : rows)
        sets.push_back(&row.overrides);
    std::vector<SetRun> runs(rows.size());
    RunSets(sets, runs);
    std::vector<RunText> texts(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // As cquilvan answers a data file it cannot take.
        if (!runs[k].refused.empty())
            texts[k].failure = std::to_string(rows[k].number) + "," +
                               std::to_string(static_cast<int>(EngineExit::BadInput)) + "," +
                               CsvCell("cquilvan: error E200: " + runs[k].refused) + "\n";
        else
            texts[k] = TextOf(rows[k], runs[k].diagnostics, runs[k].simulation);
    }
    return texts;
}

void RowRunner::RunScalar(const std::vector<Override>& set, SetRun& out)
{
    // Must stay alive until SimulateDataSet returns, as that reads the values from m_dataSet. On a
    // refusal out.simulation keeps its initial error, so callers have to look at refused first.
    const Applied applied(m_dataSet, m_model.parameters, set);
    out.refused = applied.Refusal();
    if (!out.refused.empty())
        return;
    SimulationOptions options;
    options.climate = &m_model.climate;
    options.numbers = m_numbers.get();
    options.keepDays = m_model.keepDays;
    out.simulation = SimulateDataSet(m_dataSet, m_model.climateLines, out.diagnostics, options);
}

void RowRunner::RunSets(std::span<const std::vector<Override>* const> sets, std::span<SetRun> out)
{
    if (m_lanes < 2) {
        for (std::size_t k = 0; k < sets.size(); ++k)
            RunScalar(*sets[k], out[k]);
        return;
    }
    std::vector<batched::BatchRun> runs(sets.size());
    // A positive key names the runs that may share a batch, 0 sends a run to RunScalar, and -1
    // means that nothing is left to do for it.
    std::vector<int> keys(sets.size(), 0);
    for (std::size_t k = 0; k < sets.size(); ++k) {
        // The input is read as SimulateDataSet reads it; the runs follow below.
        const Applied applied(m_dataSet, m_model.parameters, *sets[k]);
        out[k].refused = applied.Refusal();
        if (!out[k].refused.empty()) {
            keys[k] = -1;
            continue;
        }
        auto years = ReadModelYears(m_dataSet, m_model.climate, out[k].diagnostics, m_numbers.get());
        if (!years) {
            // Input that cannot be read is the run's own failure and does not stop the other sets.
            out[k].simulation = std::unexpected(years.error());
            keys[k] = -1;
            continue;
        }
        runs[k].years = std::move(*years);
        // The batched run reports into the caller's element, so out must stay in place until the
        // batches are done.
        runs[k].diagnostics = &out[k].diagnostics;
        runs[k].keepDays = m_model.keepDays;
        keys[k] = batched::BatchKey(runs[k]);
    }
    std::vector<batched::BatchRun*> batch;
    for (std::size_t k = 0; k < sets.size(); ++k) {
        if (keys[k] <= 0) {
            if (keys[k] == 0)
                RunScalar(*sets[k], out[k]);
            continue;
        }
        batch.clear();
        std::vector<std::size_t> members;
        // The search can begin at k, because earlier runs of this key are already marked done.
        // With 2 lanes and the keys 5, 5, 7, 5, the first two runs form a batch, and the third and
        // fourth each end up alone.
        for (std::size_t j = k; j < sets.size() && static_cast<int>(batch.size()) < m_lanes; ++j)
            if (keys[j] == keys[k]) {
                // These pointers hold because runs got its full size above and does not grow.
                batch.push_back(&runs[j]);
                members.push_back(j);
            }
        // Marked before anything runs, so that the outer loop passes over the members when it
        // reaches them.
        for (const std::size_t j : members)
            keys[j] = -1;
        // A run alone is quicker on the scalar model.
        if (batch.size() == 1) {
            // Reading the input above may already have left warnings here, and RunScalar reads it
            // again; without the reset they could show twice.
            out[k].diagnostics = Diagnostics{};
            RunScalar(*sets[k], out[k]);
            continue;
        }
        batched::SimulateBatch(batch, m_tables);
        for (const std::size_t j : members)
            out[j].simulation = std::move(runs[j].result);
    }
}

} // namespace quilvan::batch
