#include "batch/batch_command.h"
#include "batch/model_run.h"
#include "batch/sweep_out_file.h"
#include "batch/sweep_plan.h"
#include "batch/sweep_progress.h"
#include "batch/sweep_runs.h"

#include "data/data_file.h"
#include "input/model_input.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace quilvan::batch {

namespace {

struct SweepOptions {
    std::string dataFile;
    std::string plan;
    std::string outDir;
    int threads = 0; // 0: one per core
    int shard = 0;
    int shardCount = 1;
    bool allowFailures = false; // exit 0 although runs failed
};

// The options after the three paths; each takes one value, but a flag.
struct SweepOption {
    std::string_view option;
    std::expected<void, Failure> (*take)(SweepOptions&, const std::string&);
    bool SweepOptions::*flag = nullptr;
};

std::optional<int> WholeNumber(std::string_view text)
{
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

const std::array<SweepOption, 3> kSweepOptions = {{
    {"-j",
     [](SweepOptions& o, const std::string& value) -> std::expected<void, Failure> {
         const auto n = WholeNumber(value);
         if (!n || *n < 1)
             return UsageError("-j \"" + value + "\": must be a number of threads, 1 or more");
         o.threads = *n;
         return {};
     }},
    {"--shard",
     [](SweepOptions& o, const std::string& value) -> std::expected<void, Failure> {
         const auto slash = value.find('/');
         const auto k = WholeNumber(std::string_view(value).substr(0, slash));
         const auto m = slash == std::string::npos ? std::nullopt
                                                   : WholeNumber(std::string_view(value).substr(slash + 1));
         if (!k || !m || *m < 1 || *k < 0 || *k >= *m)
             return UsageError("--shard \"" + value + "\": must be K/M with 0 <= K < M");
         o.shard = *k;
         o.shardCount = *m;
         return {};
     }},
    {"--allow-failures", nullptr, &SweepOptions::allowFailures},
}};

std::expected<SweepOptions, Failure> ParseOptions(std::span<const std::string> args)
{
    SweepOptions options;
    std::vector<std::string> paths;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const auto found = std::ranges::find(kSweepOptions, args[k], &SweepOption::option);
        if (found == kSweepOptions.end()) {
            if (args[k].starts_with("-") && args[k].size() > 1)
                return UsageError("unknown option \"" + args[k] + "\"");
            paths.push_back(args[k]);
            continue;
        }
        if (found->flag) {
            options.*(found->flag) = true;
            continue;
        }
        if (k + 1 >= args.size())
            return UsageError(args[k] + " needs a value");
        if (auto taken = found->take(options, args[++k]); !taken)
            return std::unexpected(taken.error());
    }
    if (paths.size() != 3)
        return UsageError("sweep needs DATAFILE, PLAN.csv and OUTDIR");
    options.dataFile = paths[0];
    options.plan = paths[1];
    options.outDir = paths[2];
    return options;
}

} // namespace

// Runs every row of a plan (or of one shard of it) on a data set, in-process
// on several threads, and writes the budgets in row order whatever the
// thread count.
CommandResult RunSweep(const CommandContext& context)
{
    const auto options = ParseOptions(context.args);
    if (!options)
        return std::unexpected(options.error());
    InputDataSet base;
    const auto climateLines = ReadDataFile(options->dataFile, base);
    if (!climateLines)
        return std::unexpected(climateLines.error());
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int threadsWanted = options->threads > 0 ? options->threads : cores;
    const auto plan = ReadPlan(options->plan, base, {options->shard, options->shardCount}, threadsWanted);
    if (!plan)
        return std::unexpected(plan.error());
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

    std::error_code ec;
    std::filesystem::create_directories(options->outDir, ec);
    if (ec || !std::filesystem::is_directory(options->outDir))
        return std::unexpected(Error{options->outDir, 0, "cannot be made a folder: " + ec.message()});
    const auto outPath = [&](const char* name) {
        return (std::filesystem::path(options->outDir) / name).string();
    };
    OutFile results(outPath("results.csv"));
    OutFile failures(outPath("failures.csv"));
    OutFile warnings(outPath("warnings.csv"));
    const std::array<OutFile*, 3> files = {&results, &failures, &warnings};
    for (const OutFile* file : files) {
        for (const std::string& input : {options->dataFile, options->plan})
            if (auto distinct = RefuseSameFile(input, file->Path()); !distinct)
                return std::unexpected(distinct.error());
        if (!file->IsOpen())
            return std::unexpected(Error{file->Path(), 0, "cannot be written"});
    }
    for (OutFile* file : files)
        if (auto cleared = file->ClearEarlier(); !cleared)
            return std::unexpected(cleared.error());
    // Only the first shard heads its files, so that the parts join by cat.
    if (options->shard == 0) {
        std::string header = "row,";
        for (const std::string& column : plan->columns)
            header += CsvCell(column) + ",";
        results.Write(header + BudgetCsvHeader() + "\n");
        failures.Write("row,exit_code,message\n");
        // The climate's, with no row: before every row's when the parts are joined.
        std::string shared(kWarningsHeader);
        AppendWarningLines(shared, "", climateWarnings);
        warnings.Write(shared);
    }
    for (const std::string& line : climateWarnings.PrintedLines())
        context.err << line << '\n';

    const std::size_t total = plan->rows.size();
    std::size_t failed = 0;
    std::size_t warned = 0;
    // Its clock starts before the first run does.
    const bool terminal = &context.err == &std::cerr && isatty(STDERR_FILENO);
    Progress progress(context.err, total, terminal);
    RunRows(plan->rows, threadsWanted, SweepModel{parameters, *climateLines, climate}, progress,
            [&](RunText& text) {
                results.Write(text.results);
                if (!text.failure.empty()) {
                    failures.Write(text.failure);
                    ++failed;
                }
                if (!text.warnings.empty()) {
                    warnings.Write(text.warnings);
                    ++warned;
                }
            });
    for (OutFile* file : files)
        if (auto done = file->Finish(); !done)
            return std::unexpected(done.error());
    context.err << "quilvan-batch: sweep: " << total << " runs, " << failed << " failed";
    if (failed > 0)
        context.err << " (see " << failures.Path() << ")";
    context.err << ", " << warned << (warned == 1 ? " run" : " runs") << " gave warnings";
    if (warned > 0)
        context.err << " (see " << warnings.Path() << ")";
    if (const auto shared = climateWarnings.Warnings().size(); shared > 0)
        context.err << "; the climate, read once for all runs, gave " << shared
                    << (shared == 1 ? " warning" : " warnings") << " (above)";
    context.err << '\n';
    if (failed > 0 && !options->allowFailures) {
        Failure runsFailed(Error{failures.Path(), 0, std::to_string(failed) + " runs failed"});
        runsFailed.status = kRunsFailedStatus;
        runsFailed.reported = true;
        return std::unexpected(std::move(runsFailed));
    }
    return {};
}

} // namespace quilvan::batch
