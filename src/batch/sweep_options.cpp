/*
 * Turns a sweep's command line into checked settings in two steps. DeclareSweepOptions ties the
 * arguments and options to the fields of a SweepWords, and CheckSweepOptions then makes
 * SweepOptions of those words or returns the first usage error. The thread count and the shard
 * stay text until the second step, so a refusal can quote them as typed. That step judges paths as
 * text only and does not look at the disk.
 */
#include "batch/sweep_options.h"
#include "common/whole_number.h"

#include "batch/command_line.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace quilvan::batch {

void DeclareSweepOptions(CLI::App& command, SweepWords& words)
{
    command.description("simulate DATAFILE once per row of PLAN.csv (a header of field names, one row per "
                        "run) on N threads, the budgets to OUTDIR/results.csv in row order");
    Argument(command, "DATAFILE", words.dataFile, "the data file every run starts from");
    Argument(command, "PLAN.csv", words.plan,
             "a header of field names (or model keys) as --set spells them, then one row of values per run; "
             "a file, read again as the runs go");
    OptionalArgument(command, "OUTDIR", words.outDir,
                     "the folder of the results, made if need be (may be left out with --check)");
    Value(command, "-j", "N", words.threads,
          "run on N threads (default: the cores this process may use; at most 4 a core)");
    Value(command, "--shard", "K/M", words.shard,
          "run only the rows whose number modulo M is K, 0 <= K < M; the parts join by sweep-join");
    Flag(command, "--allow-failures", words.allowFailures, "exit with 0 although runs failed");
    Flag(command, "--long", words.longForm,
         "results.csv a line per quantity (the run's columns, then year,period,month,label,quantity,value), "
         "not a column each");
    Flag(command, "--resume", words.resume,
         "go on from the runs a stopped sweep kept in OUTDIR, if the plan and the data file are the same");
    Flag(command, "--check", words.check,
         "read and check the plan and the data file (and OUTDIR, when given); run nothing");
    Flag(command, "--scalar", words.scalar,
         "run every row on its own on the scalar model, none in batches (the results are the same); "
         "QUILVAN_ISA=scalar|sse2|avx2|avx512 caps the batched model's vectors");
    command.footer(
        "Every cell is checked before the first run; an empty cell keeps the data file's value and a row of "
        "empty cells is skipped. Failed runs go to OUTDIR/failures.csv (row,exit_code,message), the engine's "
        "warnings to OUTDIR/warnings.csv (row,code,message; the climate's, shared by every run, with no "
        "row), what they are of to OUTDIR/sweep.txt. Exit status 1 when any run failed (the files are "
        "complete), 0 with --allow-failures. One sweep at a time in OUTDIR. Stopped by SIGINT or SIGTERM (or "
        "killed), it leaves the runs done in OUTDIR/*.partial, and --resume goes on from them.");
}

std::expected<SweepOptions, Failure> CheckSweepOptions(const SweepWords& words)
{
    SweepOptions options;
    // The plan is opened again by its path when the runs read their rows, which standard input
    // would not allow, so "-" is refused before it could be taken for a file's name.
    for (const std::string* path : {&words.dataFile, &words.plan}) {
        if (*path == "-")
            return UsageError("a sweep reads its DATAFILE and PLAN.csv from files, not from standard input "
                              "(\"-\")");
        if (path->empty())
            return UsageError("an empty file name");
    }
    // An OUTDIR given as "" is refused even with --check, so that an empty outDir in the result
    // has one meaning: none was given.
    if (words.outDir && words.outDir->empty())
        return UsageError("an empty file name");
    if (!words.outDir && !words.check)
        return UsageError("sweep needs OUTDIR (or --check)");
    if (words.check && words.resume)
        return UsageError("--check runs nothing, so there is nothing to resume");
    options.dataFile = words.dataFile;
    options.plan = words.plan;
    options.outDir = words.outDir.value_or("");
    // Leaving -j out keeps threads at 0, one per core, while a typed 0 is refused. The limit of 4
    // a core is not applied here.
    if (words.threads) {
        const auto n = WholeNumber<int>(*words.threads);
        if (!n || *n < 1)
            return UsageError("-j \"" + *words.threads + "\": must be a number of threads, 1 or more");
        options.threads = *n;
    }
    if (words.shard) {
        const std::string_view value = *words.shard;
        // Without a slash, find gives npos and substr(0, npos) is the whole text: "3" gives k = 3
        // but no m, and is refused below. "1/4" gives k = 1 and m = 4.
        const auto slash = value.find('/');
        const auto k = WholeNumber<int>(value.substr(0, slash));
        const auto m =
            slash == std::string_view::npos ? std::nullopt : WholeNumber<int>(value.substr(slash + 1));
        // Both parses are tested before either value is read. "4/4" is refused, and "0/1" is the
        // whole plan. M of at least 1 keeps the row number modulo M defined; "0/3" takes rows 3,
        // 6, 9, as rows count from 1.
        if (!k || !m || *m < 1 || *k < 0 || *k >= *m)
            return UsageError("--shard \"" + *words.shard + "\": must be K/M with 0 <= K < M");
        options.shard = *k;
        options.shardCount = *m;
    }
    options.allowFailures = words.allowFailures;
    options.resume = words.resume;
    options.check = words.check;
    options.longForm = words.longForm;
    options.scalar = words.scalar;
    return options;
}

} // namespace quilvan::batch
