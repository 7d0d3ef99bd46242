/*
 * Calibrates chosen fields of a data file against an observed series. Calibrate checks the options
 * and inputs, runs the unchanged data set once for its dates and warnings, and pairs the observed
 * values with the simulated periods. It then describes each field to RunFit as a coordinate from 0
 * to 1 within its range, and RunFit searches for the set with the lowest loss. The best set goes
 * to standard output first and then, with its series and charts, to the output folder. Everything
 * that can be refused beforehand is refused before earlier outputs are removed and the fit begins.
 */
#include "batch/batch_command.h"
#include "batch/calibrate_fit.h"
#include "batch/calibrate_model.h"
#include "batch/calibrate_options.h"
#include "batch/calibrate_outputs.h"
#include "batch/chart_pictures.h"
#include "batch/command_line.h"
#include "batch/field_ranges.h"
#include "batch/model_run.h"
#include "batch/stop_signals.h"

#include "batched/isa.h"
#include "common/file_io.h"
#include "common/number_format.h"
#include "common/text.h"
#include "common/usable_cores.h"
#include "data/climate_rows.h"
#include "data/data_file.h"
#include "input/field_reader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string_view>

namespace quilvan::batch {

namespace {

std::string Shortest(double value)
{
    std::string text;
    AppendShortest(text, value);
    return text;
}

// Fits the named fields to an observed series within their ranges.
CommandResult Calibrate(const CalibrateWords& words, const CommandContext& context)
{
    // Without NLopt, RunFit only returns an empty outcome, so the command stops here, before it
    // reads or removes any file.
    if (!kHaveOptimizers)
        return InputError(
            "calibrate needs NLopt, which this statically linked quilvan-batch was built without "
            "(Debian ships NLopt as a shared library only); use a build without -DQUILVAN_STATIC=ON");
    const auto options = CheckCalibrateOptions(words);
    if (!options)
        return std::unexpected(options.error());
    // QUILVAN_ISA caps the vectors of the sweep's runners, which run the sets.
    const auto isa = batched::IsaFromEnvironment();
    if (!isa)
        return InputError(isa.error());
    // With no value from the environment the cap is Avx512.
    batched::CapIsa(isa->value_or(batched::Isa::Avx512));
    const auto outPath = [&](const char* name) {
        return (std::filesystem::path(options->outDir) / name).string();
    };
    // The order matters: the code below picks the files by index, 0 for the data file, 1 for the
    // evaluations, 2 and 4 for the pictures and 3 for the series.
    const std::array outputs = {outPath("best.in"), outPath("evaluations.csv"), outPath("fit.svg"),
                                outPath("series.csv"), outPath("fit.png")};
    // Earlier outputs are deleted before the fit. Calibrating the best.in of a folder with that
    // same folder as output would otherwise delete the input, so each output is compared with both
    // inputs.
    for (const std::string& output : outputs)
        for (const std::string& input : {options->dataFile, options->observed})
            if (auto distinct = RefuseSameFile(input, output); !distinct)
                return std::unexpected(distinct.error());
    InputDataSet base;
    const auto climateLines = ReadDataFile(options->dataFile, base);
    if (!climateLines)
        return std::unexpected(climateLines.error());
    const auto observed = ReadObservedSeries(options->observed, options->unit);
    if (!observed)
        return std::unexpected(observed.error());
    const int layers = LayerBlockCount(base);
    if (options->target.layer > layers)
        // The data file lacks the layer: bad data, not a wrong command line.
        return std::unexpected(Failure(Error{{},
                                             0,
                                             "--target " + options->targetName + ": " + options->dataFile +
                                                 " has " + std::to_string(layers) + " soil layers"}));
    // The number of layers is known only once the data file is read, so a field of a layer it
    // lacks is found here and not with the options.
    for (const SlotRange& fit : options->fits)
        if (auto problem = LayerProblem(fit.Column(), layers))
            return std::unexpected(Failure(Error{{}, 0, "--fit " + *problem}));
    // Every set of such a range would be refused by the engine, run by run.
    for (const SlotRange& fit : options->fits)
        if (fit.modelKey && fit.modelKey->id == ModelKeyId::WaterTableDepth &&
            WaterTableProblem(base, fit.range.low))
            return std::unexpected(Failure(Error{
                {},
                0,
                "--fit " + FieldRangeText(fit.range) + ": " + NumberText(fit.range.low) +
                    " lies inside the soil profile, which reaches " + NumberText(*SoilProfileDepth(base)) +
                    " cm down: a water table must be at least that deep"}));

    Diagnostics climateWarnings;
    const ModelClimate climate = ReadModelClimate(base, *climateLines, climateWarnings);
    // The runs get their climate from climateLines and the climate read above, so the copy they
    // start from carries none of its own. base stays whole for writing the best set.
    InputDataSet parameters = base;
    parameters.ClimateLines = {};
    parameters.ClimateTable = {};
    parameters.FurtherClimateBlocks.clear();

    // The data set as it is: its calendar, and the warnings it gives anyway.
    Diagnostics baseWarnings;
    SimulationOptions baseOptions;
    baseOptions.keepDays = true;
    baseOptions.climate = &climate;
    const auto baseRun = SimulateDataSet(parameters, *climateLines, baseWarnings, baseOptions);
    // A data set that does not run unchanged gives no dates to compare with, so there is nothing
    // to fit.
    if (!baseRun)
        return std::unexpected(
            Error{options->dataFile, 0, "does not run as it is: " + baseRun.error().Line()});
    // A period given as an option wins over the one found in the observed file.
    const SeriesPeriod period = options->period.value_or(observed->period);
    const bool state = options->target.kind == TargetKind::SoilWater;
    const auto dates = DayDates(*baseRun, climate);
    const auto periods = ComparePeriods(dates, *observed, period, state);
    if (!periods)
        return std::unexpected(Error{options->observed, 0, periods.error()});
    if (const auto problem = IncompleteMonthsProblem(*periods))
        return std::unexpected(Error{options->observed, 0, *problem});
    const std::vector<double> observedValues = ObservedValues(*periods);
    // The message names the simulated dates because observations outside them are left out, which
    // can leave too little to score.
    if (const auto problem = ObservationProblem(observedValues))
        return std::unexpected(Error{options->observed, 0,
                                     std::string(*problem) + " (the simulation runs from " +
                                         SeriesDateText(dates.front()) + " to " +
                                         SeriesDateText(dates.back()) + ")"});
    const std::string lead = "quilvan-batch: calibrate: ";
    // --quiet: no notes and no progress; warnings and what went wrong are still said.
    std::ostream discarded(nullptr);
    // A stream without a buffer drops whatever is written to it, so the notes below need no test
    // for quiet.
    std::ostream& notes = context.quiet ? discarded : context.err;
    // What the engine says of the data set as it is, once: each fitted set
    // that gives any other warning is not scored.
    for (const Diagnostics* warnings : {&climateWarnings, &baseWarnings})
        for (const std::string& line : warnings->PrintedLines())
            context.err << lead << options->dataFile << ": " << line << '\n';
    if (periods->outside > 0)
        notes << lead << "note: " << periods->outside
              << (periods->outside == 1 ? " observed value falls" : " observed values fall")
              << " outside the simulated " << SeriesDateText(dates.front()) << " to "
              << SeriesDateText(dates.back()) << (periods->outside == 1 ? " and is" : " and are")
              << " left out\n";
    if (!periods->incompleteMonths.empty())
        notes << lead << "note: " << IncompleteMonthsNote(*periods) << '\n';
    // Only a note: the values are still read as cm. Case is folded, so a header such as Flow_MM is
    // noticed too.
    if (options->unit == SeriesUnit::Cm)
        for (const std::string& cell : observed->header)
            if (AsciiLower(cell).ends_with("_mm")) {
                notes << lead << "note: " << options->observed << ": the header names mm (\"" << cell
                      << "\"), but the values are read as cm; give --units mm to read them as mm\n";
                // One note is enough, however many columns are named that way.
                break;
            }

    FitModel model{parameters, *climateLines, climate, {}, options->target, *periods, options->objective, {}};
    for (const std::string& line : baseWarnings.PrintedLines())
        model.baseWarnings.insert(line);
    // start and quantum get one entry for each field, in the order of options->fits, as do
    // model.slots and the texts of a set. The index f links them all, so none of these lists may
    // be reordered or filtered alone.
    FitSettings settings;
    for (const SlotRange& fit : options->fits) {
        model.slots.push_back(fit.Column());
        const std::string own = ColumnText(base, fit.Column());
        const auto value = StrictNumber(own);
        const FieldRange& range = fit.range;
        // 0.5 is the middle of the range on its own scale. It stays when the data file holds no
        // number, or holds zero or less for a logarithmic range, where no logarithm exists.
        double start = 0.5;
        if (!value || (range.log && *value <= 0))
            notes << lead << "note: " << range.name << " has no number in " << options->dataFile
                  << "; the fit starts from the middle of its range\n";
        else
            start = RangeUnit(range, *value);
        if (start < 0 || start > 1)
            notes << lead << "note: " << range.name << " " << own << " lies outside " << FieldRangeText(range)
                  << "; the fit starts from the nearer bound\n";
        // A value outside the range starts on the nearer bound: 12 in a linear range from 0 to 10
        // is 1.2 and becomes 1.
        settings.start.push_back(std::clamp(start, 0.0, 1.0));
        const double at = RangeValue(range, settings.start.back());
        // The width of one data file step on the scale from 0 to 1, measured at the start because
        // on a logarithmic range it changes with the value. With a step of 0.001, a linear range
        // from 0 to 1 gives 0.001, which RunFit treats as coarse and walks step by step; a range
        // from 0 to 0.05 gives 0.02, cut to 0.01.
        settings.quantum.push_back(
            std::min(0.01, std::fabs(RangeUnit(range, at + kDataFileStep) - RangeUnit(range, at))));
    }
    settings.maxRuns = options->maxRuns;
    settings.seed = options->seed;
    settings.chains = options->chains;
    // Zero threads stands for as many as there are usable cores.
    settings.threads = options->threads > 0 ? options->threads : UsableCores();
    // Moves a coordinate by whole data file steps. The value is rounded to the file's grid first,
    // so the move starts from what the run really used: with a step of 0.001 in a range from 0 to
    // 1, 0.4996 becomes 0.5 and two steps up give 0.502. At a bound the clamp returns the same
    // coordinate, and the walk in RunFit takes that as the end of this direction.
    settings.neighbour = [&](std::size_t f, double u, int steps) {
        const FieldRange& range = options->fits[f].range;
        const double next = DataFileValue(DataFileValue(RangeValue(range, u)) + steps * kDataFileStep);
        return std::clamp(RangeUnit(range, next), 0.0, 1.0);
    };
    // Turns a point of the search into the texts the data file would hold. RunFit recognizes sets
    // by these texts, so points that round to the same ones cost a single run. The chains call
    // this from several threads at once, so it must only read what it captures.
    const auto toTexts = [&](const std::vector<double>& x) {
        std::vector<std::string> texts;
        for (std::size_t f = 0; f < x.size(); ++f)
            texts.push_back(DataFileText(RangeValue(options->fits[f].range, x[f])));
        return texts;
    };

    // A line a tenth of the runs, and at least every 10,000 runs on a long fit.
    const std::size_t every = std::clamp<std::size_t>(options->maxRuns / 10, 1, 10'000);
    // RunFit calls this under its lock after each run, with the count so far and the lowest loss
    // of all chains, so the counts only rise and lines do not mix. Slow work here would hold up
    // the other chains.
    const auto shown = [&](std::size_t done, double loss) {
        // The last run is shown even when it is no multiple: with 25 runs a line comes at 2, 4 and
        // so on to 24, and then at 25.
        if (done % every != 0 && done != options->maxRuns)
            return;
        // One write a line: standard error is not buffered.
        std::string line =
            lead + std::to_string(done) + "/" + std::to_string(options->maxRuns) + " runs, best ";
        // The fit minimizes a loss. For KGE and NSE it is 1 minus the score, so a loss of 0.2 is
        // shown as 0.800000; RMSE and PBIAS are shown as the loss itself.
        if (loss >= kFailedLoss)
            line += "none yet (every set failed)";
        else if (options->objective == Objective::Kge || options->objective == Objective::Nse)
            line += (options->objective == Objective::Kge ? "KGE " : "NSE ") + FormatFixed(1 - loss, 6);
        else if (options->objective == Objective::Rmse)
            line += "RMSE " + Shortest(loss) + " cm";
        else
            line += "|PBIAS| " + FormatFixed(loss, 4) + " %";
        notes << line + "\n" << std::flush;
    };
    // Before the fit, so that a fit is never run for files that cannot be kept.
    std::error_code ec;
    // A folder that already exists is no error and is used again.
    std::filesystem::create_directories(options->outDir, ec);
    if (ec)
        return std::unexpected(Error{options->outDir, 0, "cannot be made a folder: " + ec.message()});
    if (!std::filesystem::is_directory(options->outDir))
        return std::unexpected(Error{options->outDir, 0, "is a file, not a folder"});
    // This comes before the removal below, so a refusal here returns with the earlier results
    // still in place.
    if (auto writable = CheckOutputsWritable(outputs); !writable)
        return std::unexpected(writable.error());
    // A fit that stops early or fails leaves nothing of an earlier one beside its own.
    if (auto removed = RemoveEarlierOutputs(outputs); !removed)
        return std::unexpected(removed.error());
    FitOutcome outcome;
    int stopSignal = 0;
    {
        // Ctrl-C, and SIGTERM (a batch system's time limit, timeout), stop the
        // fit, which still writes what it found; a second one ends the program.
        const StopSignals stopSignals;
        notes << lead << settings.chains << (settings.chains == 1 ? " chain" : " chains") << " on "
              << settings.threads << (settings.threads == 1 ? " thread" : " threads") << ", at most "
              << options->maxRuns << (options->maxRuns == 1 ? " run" : " runs")
              << "; Ctrl-C stops and keeps the best set so far\n"
              << std::flush;
        // The searches ask for a stop before each set, so a run already begun is finished and
        // recorded. RunFit asks once more at its end, so a signal during the last run also marks
        // the outcome as stopped.
        outcome = RunFit(
            settings, model, toTexts, [] { return StopSignals::Caught() != 0; }, shown);
        // Kept for the message and the exit status, which are only made after the files are
        // written.
        stopSignal = StopSignals::Caught();
    }

    // A stop before the first run leaves no records, so that is tested before best is used as an
    // index. best points to the lowest loss, so when it has no scores, no set could be scored.
    const bool scored = !outcome.records.empty() && outcome.records[outcome.best].evaluation.scores;
    // The best set goes to standard output before any file is written, so
    // that a write that fails at the end loses nothing of the fit.
    if (scored) {
        // These are the rounded texts the set was run with, and the same ones go into best.in.
        const Evaluation& best = outcome.records[outcome.best].evaluation;
        for (std::size_t f = 0; f < best.texts.size(); ++f)
            context.out << options->fits[f].range.name << " = " << best.texts[f] << '\n';
        const FitScores& s = *best.scores;
        context.out << "kge = " << Shortest(s.kge) << " (r = " << Shortest(s.r)
                    << ", alpha = " << Shortest(s.alpha) << ", beta = " << Shortest(s.beta)
                    << "), nse = " << Shortest(s.nse) << ", rmse = " << Shortest(s.rmse)
                    << " cm, pbias = " << Shortest(s.pbias) << " % over " << s.count << " "
                    << (period == SeriesPeriod::Daily ? "days" : "months") << '\n'
                    << std::flush;
    }
    // A best value on a bound says little of where the best is.
    if (scored)
        for (std::size_t f = 0; f < options->fits.size(); ++f) {
            const std::string& text = outcome.records[outcome.best].evaluation.texts[f];
            const auto value = StrictNumber(text);
            if (!value)
                continue;
            const double u = RangeUnit(options->fits[f].range, *value);
            // Near a bound means within half a percent of the range on its own scale: in a linear
            // range from 0 to 10, 0.04 counts as the low bound and 9.96 as the high one.
            if (u <= 0.005 || u >= 0.995)
                notes << lead << "note: " << options->fits[f].range.name << " = " << text << " is at the "
                      << (u <= 0.005 ? "low" : "high")
                      << " bound of its range: the best value may lie outside it; widen the range\n";
        }
    // Written before the test for a scored set, since the error below sends the user to this file
    // to see why each set failed.
    if (auto written = WriteFileAtomically(outputs[1], EvaluationsCsv(outcome, options->fits)); !written)
        return std::unexpected(written.error());
    if (!scored) {
        // The first failure is quoted as an example; the others may have failed for other reasons.
        const std::string why = outcome.records.empty() ? "no set was run"
                                                        : "no set could be scored; the first: " +
                                                              outcome.records.front().evaluation.failure;
        return std::unexpected(Error{options->outDir, 0, why + " (see " + outputs[1] + ")"});
    }
    const Evaluation& best = outcome.records[outcome.best].evaluation;

    // Starts from base and not from parameters, whose climate was emptied, so that the file
    // written is a complete data set.
    InputDataSet bestSet = base;
    std::vector<Override> overrides;
    for (std::size_t f = 0; f < best.texts.size(); ++f)
        overrides.push_back({model.slots[f].slot, best.texts[f], model.slots[f].modelKey});
    if (auto applied = ApplyOverrides(bestSet, overrides); !applied)
        return std::unexpected(Error{outputs[0], 0, applied.error()});
    // Written before the series is run again, so that a failure there or in the pictures still
    // leaves the fitted data set.
    if (auto written = WriteDataFile(outputs[0], bestSet, FreshClimateGridRows(bestSet)); !written)
        return std::unexpected(written.error());

    // One more run of the best set gives the series for the chart and the CSV file. It is made
    // outside RunFit and is not in the number of runs reported.
    FitRunner runner(model);
    const auto series = runner.PeriodSeries(best.texts);
    if (!series)
        return std::unexpected(Error{outputs[0], 0, "the best set no longer runs"});
    const std::string periodWord = period == SeriesPeriod::Daily ? "daily" : "monthly";
    const std::string title = "Best fit of " + periodWord + " " + TargetCaption(options->target) + ": " +
                              ScoreTitle(options->objective, *best.scores);
    const FitChartData chart{
        title, TargetCaption(options->target) + " (cm)", periods->dates, *series, periods->observed, !state};
    const std::string seriesCsv = SeriesCsv(*periods, *series);
    // A build without pictures still writes the series; this is a note and not a failure.
    if (!kHavePictures) {
        notes << lead << "note: " << kNoPicturesNote << '\n';
    } else if (auto written = WriteFitPictures(chart, outputs[4], outputs[2]); !written)
        return std::unexpected(written.error());
    if (auto written = WriteFileAtomically(outputs[3], seriesCsv); !written)
        return std::unexpected(written.error());

    // Counts the model runs of the fit. A set met again is answered from memory and leaves no
    // record, so the number can be smaller than the points tried.
    const std::string runs =
        std::to_string(outcome.records.size()) + (outcome.records.size() == 1 ? " run" : " runs");
    notes << lead << runs << "; the best set to " << outputs[0] << '\n';
    if (outcome.stopped) {
        context.err << lead << "stopped by " << (stopSignal == SIGINT ? "Ctrl-C" : SignalName(stopSignal))
                    << " after " << runs << "; the files hold the best set found so far\n";
        // The files are complete, but the command still fails, so that a script can tell a stopped
        // fit from a finished one. The status follows the signal: 130 for Ctrl-C, whose number is
        // 2.
        Failure stopped(Error{options->outDir, 0, "stopped"});
        stopped.status = StoppedStatus(stopSignal);
        // The message is already on the error stream, and the flag tells the dispatcher so.
        stopped.reported = true;
        return std::unexpected(stopped);
    }
    return {};
}

} // namespace

CommandRun DeclareCalibrate(CLI::App& command)
{
    // The options are bound to this object now but filled in when the command line is parsed,
    // after this function has returned. The returned function shares its ownership and so keeps it
    // alive until the command runs.
    auto words = std::make_shared<CalibrateWords>();
    DeclareCalibrateOptions(command, *words);
    return [words](const CommandContext& context) { return Calibrate(*words, context); };
}

} // namespace quilvan::batch
