#include "batch/sweep_rows.h"

#include "batch/model_run.h"

#include "batched/isa.h"
#include "batched/soil_batch.h"
#include "run/simulation.h"

#include <algorithm>
#include <optional>

namespace quilvan::batch {

namespace {

// The row's values put into the thread's copy of the parameters, taken out
// again when it goes.
class Applied {
public:
    Applied(InputDataSet& dataSet, const InputDataSet& parameters, const PlanRow& row)
        : m_dataSet(dataSet), m_parameters(parameters), m_row(row),
          m_result(ApplyOverrides(dataSet, row.overrides))
    {
    }
    ~Applied()
    {
        for (const Override& o : m_row.overrides) {
            if (o.modelKey) {
                m_dataSet.ModelSection = m_parameters.ModelSection;
                m_dataSet.ModelSectionLine = m_parameters.ModelSectionLine;
                continue;
            }
            SlotText(m_dataSet, o.slot) = SlotText(m_parameters, o.slot);
        }
    }
    Applied(const Applied&) = delete;
    Applied& operator=(const Applied&) = delete;
    // As cquilvan answers a data file it cannot take: empty when the values went in.
    std::string FailureText() const
    {
        if (m_result)
            return {};
        return std::to_string(m_row.number) + "," + std::to_string(static_cast<int>(EngineExit::BadInput)) +
               "," + CsvCell("cquilvan: error E200: " + m_result.error()) + "\n";
    }

private:
    InputDataSet& m_dataSet;
    const InputDataSet& m_parameters;
    const PlanRow& m_row;
    std::expected<void, std::string> m_result;
};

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

RowRunner::RowRunner(const SweepModel& model, CsvForm form)
    : m_model(model), m_form(form), m_dataSet(model.parameters), m_numbers(std::make_unique<NumberMemo>())
{
    const bool scalarOnly = model.scalar || batched::IsaCap() == batched::Isa::Scalar;
    m_lanes = scalarOnly ? 1 : batched::BatchLanes();
    // Two batches' rows, so that rows of another layer count among them
    // still find company.
    m_group = m_lanes > 1 ? 2 * static_cast<std::size_t>(m_lanes) : 1;
}

std::vector<RunText> RowRunner::Run(const Plan& plan, std::size_t first, std::size_t count)
{
    std::vector<PlanRow> rows;
    rows.reserve(count);
    for (std::size_t k = 0; k < count; ++k)
        rows.push_back(plan.Row(first + k));
    if (m_lanes < 2) {
        std::vector<RunText> texts;
        for (const PlanRow& row : rows)
            texts.push_back(RunScalar(row));
        return texts;
    }
    return RunBatched(rows);
}

RunText RowRunner::RunScalar(const PlanRow& row)
{
    const Applied applied(m_dataSet, m_model.parameters, row);
    if (auto failure = applied.FailureText(); !failure.empty()) {
        RunText text;
        text.failure = std::move(failure);
        return text;
    }
    Diagnostics diagnostics;
    SimulationOptions options;
    options.climate = &m_model.climate;
    options.numbers = m_numbers.get();
    return TextOf(row, diagnostics, SimulateDataSet(m_dataSet, m_model.climateLines, diagnostics, options));
}

std::vector<RunText> RowRunner::RunBatched(std::span<const PlanRow> rows)
{
    std::vector<RunText> texts(rows.size());
    std::vector<batched::BatchRun> runs(rows.size());
    std::vector<Diagnostics> diagnostics(rows.size());
    std::vector<int> keys(rows.size(), 0);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // The input is read as SimulateDataSet reads it; the runs follow below.
        const Applied applied(m_dataSet, m_model.parameters, rows[k]);
        if (auto failure = applied.FailureText(); !failure.empty()) {
            texts[k].failure = std::move(failure);
            keys[k] = -1;
            continue;
        }
        auto years = ReadModelYears(m_dataSet, m_model.climate, diagnostics[k], m_numbers.get());
        if (!years) {
            texts[k] = TextOf(rows[k], diagnostics[k], std::unexpected(years.error()));
            keys[k] = -1;
            continue;
        }
        runs[k].years = std::move(*years);
        runs[k].diagnostics = &diagnostics[k];
        keys[k] = batched::BatchKey(runs[k]);
    }
    std::vector<batched::BatchRun*> batch;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (keys[k] <= 0) {
            if (keys[k] == 0)
                texts[k] = RunScalar(rows[k]);
            continue;
        }
        batch.clear();
        std::vector<std::size_t> members;
        for (std::size_t j = k; j < rows.size() && static_cast<int>(batch.size()) < m_lanes; ++j)
            if (keys[j] == keys[k]) {
                batch.push_back(&runs[j]);
                members.push_back(j);
            }
        for (const std::size_t j : members)
            keys[j] = -1;
        // A run alone is quicker on the scalar model.
        if (batch.size() == 1) {
            texts[k] = RunScalar(rows[k]);
            continue;
        }
        batched::SimulateBatch(batch, m_tables);
        for (const std::size_t j : members)
            texts[j] = TextOf(rows[j], diagnostics[j], runs[j].result);
    }
    return texts;
}

} // namespace quilvan::batch
