/*
 * Prepares the paths a fit writes to and builds the texts of its results: a title with the score,
 * a table of the evaluated sets and a table of the compared series. The two path functions stop at
 * the first output that fails and return its error. The text functions just return strings, and
 * leave the writing to their caller.
 */
#include "batch/calibrate_outputs.h"

#include "batch/model_run.h"

#include "common/file_io.h"
#include "common/number_format.h"
#include "common/output_file.h"

namespace quilvan::batch {

namespace {

std::string Shortest(double value)
{
    std::string text;
    AppendShortest(text, value);
    return text;
}

} // namespace

std::expected<void, Error> CheckOutputsWritable(std::span<const std::string> outputs)
{
    for (const std::string& output : outputs) {
        const auto target = ExamineOutput(output);
        if (!target)
            return std::unexpected(target.error());
        // Only a path whose existing or coming file would be replaced is probed; other kinds pass
        // once ExamineOutput accepts them.
        if (target->kind != OutputKind::Replace)
            continue;
        // A file of its own beside the target, removed again: the one test
        // of a folder that holds for root and for a read-only file system.
        if (auto probe = PendingFile::Open(output); !probe)
            return std::unexpected(probe.error());
    }
    return {};
}

// Not all or nothing: if one removal fails, the outputs before it in the list are already gone.
std::expected<void, Error> RemoveEarlierOutputs(std::span<const std::string> outputs)
{
    for (const std::string& output : outputs)
        if (auto removed = RemoveForRewrite(output); !removed)
            return std::unexpected(removed.error());
    return {};
}

std::string ScoreTitle(Objective objective, const FitScores& s)
{
    switch (objective) {
    case Objective::Kge:
        // The escapes are the UTF-8 bytes of the Greek letters alpha and beta. The space after
        // each matters, as a hex digit there would be read as part of the escape.
        return "KGE = " + FormatFixed(s.kge, 4) + " (r = " + FormatFixed(s.r, 4) +
               ", \xCE\xB1 = " + FormatFixed(s.alpha, 4) + ", \xCE\xB2 = " + FormatFixed(s.beta, 4) + ")";
    case Objective::Nse:
        return "NSE = " + FormatFixed(s.nse, 4);
    case Objective::Rmse:
        return "RMSE = " + FormatFixed(s.rmse, 4) + " cm";
    case Objective::Bias:
        return "PBIAS = " + FormatFixed(s.pbias, 2) + " %";
    }
    return {};
}

std::string EvaluationsCsv(const FitOutcome& outcome, const std::vector<SlotRange>& fits)
{
    std::string csv = "run,chain,search";
    for (const SlotRange& fit : fits)
        csv += "," + CsvCell(fit.range.name);
    csv += ",kge,r,alpha,beta,nse,rmse,pbias,failure\n";
    for (std::size_t k = 0; k < outcome.records.size(); ++k) {
        // The run number goes on through all chains, while the records stand chain by chain, so it
        // is not the order in time when chains run side by side.
        const FitRecord& record = outcome.records[k];
        csv += std::to_string(k + 1) + "," + std::to_string(record.chain) + "," +
               (record.stage == FitStage::Global  ? "global"
                : record.stage == FitStage::Local ? "local"
                                                  : "final");
        // One text per fit is expected, in the same order, or the score columns would shift
        // against the header.
        for (const std::string& text : record.evaluation.texts)
            csv += "," + text;
        if (const auto& s = record.evaluation.scores) {
            for (const double v : {s->kge, s->r, s->alpha, s->beta, s->nse, s->rmse, s->pbias})
                csv += "," + Shortest(v);
            csv += ",\n";
        } else {
            // Seven commas for the empty score cells and an eighth before the reason, so the row
            // has as many cells as a scored one, which ends in an empty failure cell.
            csv += ",,,,,,,," + CsvCell(record.evaluation.failure) + "\n";
        }
    }
    return csv;
}

// simulated needs a value for each date, as it is read by the same index without a check. A period
// with no observation gets an empty cell, not a 0.
std::string SeriesCsv(const ComparedPeriods& periods, const std::vector<double>& simulated)
{
    std::string csv = "date,observed_cm,simulated_cm\n";
    for (std::size_t p = 0; p < periods.dates.size(); ++p)
        csv += SeriesDateText(periods.dates[p]) + "," +
               (periods.observed[p] ? Shortest(*periods.observed[p]) : std::string()) + "," +
               Shortest(simulated[p]) + "\n";
    return csv;
}

} // namespace quilvan::batch
