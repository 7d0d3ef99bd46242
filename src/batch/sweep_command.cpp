#include "batch/batch_command.h"
#include "batch/model_run.h"
#include "batch/stop_signals.h"
#include "batch/sweep_lock.h"
#include "batch/sweep_options.h"
#include "batch/sweep_out_file.h"
#include "batch/sweep_plan.h"
#include "batch/sweep_progress.h"
#include "batch/sweep_resume.h"
#include "batch/sweep_runs.h"

#include "batched/isa.h"

#include "common/file_io.h"
#include "common/output_file.h"
#include "common/usable_cores.h"
#include "data/data_file.h"
#include "input/model_input.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace quilvan::batch {

namespace {

constexpr std::string_view kFailuresHeader = "row,exit_code,message\n";
// A run's lines are some 4 kB: they are gathered to a megabyte a write.
constexpr std::size_t kGathered = std::size_t{1} << 20;

// OUTDIR as a folder that is there, or that can be made; made unless only
// checked.
std::expected<void, Error> MakeOutDir(const std::string& outDir, bool make)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_symlink(outDir, ec) && !fs::exists(outDir, ec))
        return std::unexpected(Error{outDir, 0,
                                     "cannot be made a folder: it is a link to " +
                                         fs::read_symlink(outDir, ec).string() + ", which is not there"});
    if (fs::exists(outDir, ec) && !fs::is_directory(outDir, ec))
        return std::unexpected(Error{outDir, 0, "cannot be made a folder: it is a file"});
    if (!make)
        return {};
    fs::create_directories(outDir, ec);
    if (ec || !fs::is_directory(outDir))
        return std::unexpected(Error{outDir, 0, "cannot be made a folder: " + ec.message()});
    return {};
}

// The files of OUTDIR, examined before any is touched.
struct SweepFiles {
    std::vector<OutFile> files; // results.csv first: its lines go out last
    std::string marker;         // OUTDIR/sweep.txt
};

// In the order of RunText's parts; results.csv first, as its lines go out last.
constexpr std::array kOutNames = {"results.csv", "failures.csv", "warnings.csv"};

std::expected<SweepFiles, Failure> ExamineOutDir(const SweepOptions& options)
{
    const auto outPath = [&](const std::string& name) {
        return (std::filesystem::path(options.outDir) / name).string();
    };
    SweepFiles found;
    found.marker = outPath(kSweepMarkerName);
    std::vector<std::string> written{found.marker, outPath(kSweepLockName)};
    for (const char* name : kOutNames) {
        auto file = OutFile::Examine(outPath(name));
        if (!file)
            return std::unexpected(file.error());
        written.push_back(file->Path());
        if (!file->InPlace())
            written.push_back(file->PartialPath());
        found.files.push_back(std::move(*file));
    }
    if (auto marker = ExamineOutput(found.marker); !marker)
        return std::unexpected(marker.error());
    // An input among the files a sweep writes would be cut or moved away
    // before it is read to its end.
    for (const std::string& input : {options.dataFile, options.plan})
        for (const std::string& path : written)
            if (auto distinct = RefuseSameFile(input, path); !distinct)
                return std::unexpected(distinct.error());
    return found;
}

CsvForm FormOf(const SweepOptions& options)
{
    return options.longForm ? CsvForm::Long : CsvForm::Wide;
}

// What results.csv begins with, its line end included.
std::string Header(const Plan& plan, CsvForm form)
{
    std::string header = "row,";
    for (const std::string& column : plan.Columns())
        header += CsvCell(column) + ",";
    return header + BudgetCsvHeader(form) + "\n";
}

// What warnings.csv begins with: its header, and the climate's warnings with
// no row, before every row's when the parts are joined.
std::string WarningsHead(const Diagnostics& climateWarnings)
{
    std::string head(kWarningsHeader);
    AppendWarningLines(head, "", climateWarnings);
    return head;
}

// With --resume: how far the partial files in OUTDIR got, checked against
// the plan and the data file; nothing when there are none to go on from.
std::expected<std::optional<ResumePoint>, Error> ResumeFrom(const SweepOptions& options, const Plan& plan,
                                                            const SweepFiles& out, const std::string& marker,
                                                            const std::string& warningsHead,
                                                            std::ostream& err)
{
    std::error_code ec;
    const OutFile& results = out.files[0];
    if (results.InPlace() || !std::filesystem::exists(results.PartialPath(), ec)) {
        err << "quilvan-batch: sweep: no partial results in " << options.outDir
            << " to resume: starting at the first row\n";
        return std::nullopt;
    }
    if (auto same = CheckMarker(out.marker, marker, options.dataFile, options.plan); !same)
        return std::unexpected(same.error());
    std::vector<PartialFile> partials;
    constexpr std::array kRows = {PartialFile::Rows::Runs, PartialFile::Rows::Failures,
                                  PartialFile::Rows::Notes};
    const std::array heads = {Header(plan, FormOf(options)), std::string(kFailuresHeader), warningsHead};
    for (std::size_t k = 0; k < out.files.size(); ++k) {
        const OutFile& file = out.files[k];
        if (file.InPlace() || !std::filesystem::exists(file.PartialPath(), ec))
            return std::unexpected(Error{file.Path(), 0,
                                         "has no partial file beside " + results.PartialPath() +
                                             " (or is written in place), so no run can be kept; run without "
                                             "--resume to start over"});
        partials.push_back({file.PartialPath(), options.shard == 0 ? heads[k] : "", kRows[k]});
    }
    auto point = FindResumePoint(plan, partials);
    if (!point)
        return std::unexpected(point.error());
    return *point;
}

// Writes what is gathered, the results last: a run's results.csv lines then
// never reach the disk before what the other files say of it, which is what
// --resume counts on.
std::expected<void, Error> FlushAll(std::vector<OutFile>& files)
{
    for (std::size_t k = files.size(); k-- > 0;)
        if (auto flushed = files[k].Flush(); !flushed)
            return flushed;
    return {};
}

// Runs every row of a plan (or of one shard of it) on a data set, in-process
// on several threads, and writes the budgets in row order whatever the
// thread count.
CommandResult Sweep(const SweepWords& words, const CommandContext& context)
{
    const auto options = CheckSweepOptions(words);
    if (!options)
        return std::unexpected(options.error());
    // --quiet: no progress and no notes; what went wrong is still said.
    std::ostream discarded(nullptr);
    std::ostream& notes = context.quiet ? discarded : context.err;
    // QUILVAN_ISA caps the vectors the batched model may use.
    const auto isa = batched::IsaFromEnvironment();
    if (!isa)
        return InputError(isa.error());
    batched::CapIsa(isa->value_or(batched::Isa::Avx512));
    InputDataSet base;
    const auto climateLines = ReadDataFile(options->dataFile, base);
    if (!climateLines)
        return std::unexpected(climateLines.error());
    const int cores = UsableCores();
    int threadsWanted = options->threads > 0 ? options->threads : cores;
    if (threadsWanted > kThreadsACore * cores) {
        threadsWanted = kThreadsACore * cores;
        notes << "quilvan-batch: sweep: -j " << options->threads << " is more than " << kThreadsACore
              << " threads a core (" << cores << (cores == 1 ? " core" : " cores") << " usable): running "
              << threadsWanted << " threads\n";
    }
    const auto plan = ReadPlan(options->plan, base, {options->shard, options->shardCount}, threadsWanted);
    if (!plan)
        return std::unexpected(plan.error());
    if (!options->outDir.empty()) {
        if (auto made = MakeOutDir(options->outDir, !options->check); !made)
            return std::unexpected(made.error());
    }
    if (options->check) {
        if (!options->outDir.empty())
            if (auto out = ExamineOutDir(*options); !out)
                return std::unexpected(out.error());
        context.err << "quilvan-batch: sweep: " << options->plan << " and " << options->dataFile
                    << " checked: " << plan->RowCount() << (plan->RowCount() == 1 ? " run" : " runs");
        if (options->shardCount > 1)
            context.err << " in shard " << options->shard << "/" << options->shardCount;
        context.err << "; nothing run\n";
        return {};
    }
    // From the first file touched on, a signal ends the sweep cleanly: the
    // runs stop at once, and what is done is kept.
    const StopSignals stopSignals;
    // Held to the end: from here on the folder is this sweep's.
    const auto lock = OutDirLock::Take(options->outDir);
    if (!lock)
        return std::unexpected(lock.error());
    auto out = ExamineOutDir(*options);
    if (!out)
        return std::unexpected(out.error());
    const auto marker = SweepMarkerText(options->dataFile, options->plan,
                                        {options->shard, options->shardCount}, FormOf(*options));
    if (!marker)
        return std::unexpected(marker.error());
    // A plan sets parameters only, so every run reads the same climate: it
    // is read once, and so are its warnings said once, not in every row.
    Diagnostics climateWarnings;
    const ModelClimate climate = ReadModelClimate(base, *climateLines, climateWarnings);
    // So each run copies only the parameters it overrides (the climate's
    // texts were two thirds of a copy).
    InputDataSet parameters = base;
    parameters.ClimateLines = {};
    parameters.ClimateTable = {};
    parameters.FurtherClimateBlocks.clear();

    std::optional<ResumePoint> resumed;
    if (options->resume) {
        auto point = ResumeFrom(*options, *plan, *out, *marker, WarningsHead(climateWarnings), notes);
        if (!point)
            return std::unexpected(point.error());
        resumed = *point;
    }

    std::vector<OutFile>& files = out->files;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const auto keep = resumed ? std::optional(resumed->keepBytes[k]) : std::nullopt;
        if (auto opened = files[k].Open(keep); !opened)
            return std::unexpected(opened.error());
    }
    for (OutFile& file : files)
        if (auto cleared = file.ClearEarlier(); !cleared)
            return std::unexpected(cleared.error());
    if (auto written = WriteFileAtomically(out->marker, *marker); !written)
        return std::unexpected(written.error());
    // It goes with the partial files when the sweep fails: no file is left
    // that says there are results.
    struct MarkerGuard {
        const std::string& path;
        bool keep = false;
        ~MarkerGuard()
        {
            if (!keep)
                RemoveFileQuietly(path);
        }
    } markerGuard{out->marker};
    // Only the first shard heads its files, so that the parts join by a merge.
    if (options->shard == 0) {
        const std::array headers = {Header(*plan, FormOf(*options)), std::string(kFailuresHeader),
                                    WarningsHead(climateWarnings)};
        for (std::size_t k = 0; k < files.size(); ++k)
            if (!resumed || resumed->keepBytes[k] == 0)
                files[k].Write(headers[k]);
    }
    for (const std::string& line : climateWarnings.PrintedLines())
        context.err << line << '\n';

    const std::size_t kept = resumed ? resumed->rowsDone : 0;
    const std::size_t toRun = plan->RowCount() - kept;
    std::size_t failed = resumed ? resumed->keptRows[1] : 0;
    std::size_t warned = resumed ? resumed->keptRows[2] : 0;
    const bool terminal = &context.err == &std::cerr && isatty(STDERR_FILENO);
    // Its clock starts before the first run does.
    Progress progress(notes, toRun, terminal && !context.quiet);
    const auto outcome = RunRows(
        *plan, kept, threadsWanted, SweepModel{parameters, *climateLines, climate, options->scalar},
        FormOf(*options), progress, [&](RunText& text) -> std::expected<void, Error> {
            files[0].Write(text.results);
            if (!text.failure.empty()) {
                files[1].Write(text.failure);
                ++failed;
            }
            if (!text.warnings.empty()) {
                files[2].Write(text.warnings);
                ++warned;
            }
            if (std::ranges::all_of(files, [](const OutFile& file) { return file.Pending() < kGathered; }))
                return {};
            return FlushAll(files);
        });
    if (outcome.failure)
        return std::unexpected(*outcome.failure);
    if (outcome.stopSignal != 0) {
        // What is done stays for --resume, whole runs and the marker beside them.
        if (auto flushed = FlushAll(files); !flushed)
            return std::unexpected(flushed.error());
        for (OutFile& file : files)
            file.Keep();
        markerGuard.keep = true;
        Failure stopped(
            Error{options->outDir, 0,
                  "stopped by " + SignalName(outcome.stopSignal) + " after " +
                      std::to_string(kept + outcome.written) + " of " + std::to_string(plan->RowCount()) +
                      " runs; " +
                      (files[0].InPlace() ? std::string("nothing is kept to resume from")
                                          : "the runs done are kept in " + files[0].PartialPath() +
                                                ": the same sweep with --resume goes on from there")});
        stopped.status = StoppedStatus(outcome.stopSignal);
        return std::unexpected(stopped);
    }
    for (OutFile& file : files)
        if (auto done = file.Finish(); !done)
            return std::unexpected(done.error());
    markerGuard.keep = true;
    // With --quiet, only a sweep whose runs failed says so.
    const bool failing = failed > 0 && !options->allowFailures;
    std::ostream& summary = failing ? context.err : notes;
    summary << "quilvan-batch: sweep: " << plan->RowCount() << " runs";
    if (resumed)
        summary << " (" << kept << " kept from the partial results, " << toRun << " run now)";
    summary << ", " << failed << " failed";
    if (failed > 0)
        summary << " (see " << files[1].Path() << ")";
    summary << ", " << warned << (warned == 1 ? " run" : " runs") << " gave warnings";
    if (warned > 0)
        summary << " (see " << files[2].Path() << ")";
    if (const auto shared = climateWarnings.Warnings().size(); shared > 0)
        summary << "; the climate, read once for all runs, gave " << shared
                << (shared == 1 ? " warning" : " warnings") << " (above)";
    summary << '\n';
    if (failing) {
        Failure runsFailed(Error{files[1].Path(), 0, std::to_string(failed) + " runs failed"});
        runsFailed.status = kRunsFailedStatus;
        runsFailed.reported = true;
        return std::unexpected(std::move(runsFailed));
    }
    return {};
}

} // namespace

CommandRun DeclareSweep(CLI::App& command)
{
    auto words = std::make_shared<SweepWords>();
    DeclareSweepOptions(command, *words);
    return [words](const CommandContext& context) { return Sweep(*words, context); };
}

} // namespace quilvan::batch
