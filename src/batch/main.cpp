/*
 * Looks up the first argument in kCommands, runs that entry with the remaining arguments and turns
 * its outcome into an exit status. Run handles both ways a command can fail, a returned Failure
 * and a thrown exception, and words the line for standard error. Paths that may have written to
 * standard output then pass their status through a final flush, which can turn a success into a
 * failure.
 */
#include "batch/batch_command.h"

#include "common/file_io.h"
#include "common/output_file.h"

#include <array>
#include <csignal>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace quilvan::batch;

// Both the help and the lookup in main read this table: the name is matched exactly, the usage
// text is repeated in usage errors, and the order is the one the help shows.
const std::array kCommands = {
    Command{"rewrite", "IN OUT", "read a data file and write it back as the program writes it", &RunRewrite},
    Command{
        "table", "DATAOUT [OUT] [--year K]",
        "write the budget table of an engine output, every year or year K, to OUT (default: table.dat here)",
        &RunTable},
    Command{"scale", "DATAOUT [--year K]",
            "print the graph scale of year K (default 1) of an engine output, one \"Name value\" a line",
            &RunScale},
    Command{"weather", "--climate STATS --year YYYY --seed N BASE OUT",
            "write BASE's parameters with one generated year of weather as OUT", &RunWeather},
    Command{"convert",
            "LEGACY OUT [--precip cm|inch] [--solar langley|kJ/m2] [--vapor milibar|pascal] "
            "[--temp celcius|farenheit] [--wind m/s|ml/hour|km/hour] [--progress]",
            "convert a legacy input file into a data file, the weather data from the units named",
            &RunConvert},
    Command{
        "simulate",
        "DATAFILE [--set FIELD=VALUE]... [--out DATAOUT] [--csv FILE] [--json FILE] [--daily FILE]",
        "simulate a data file in-process with the fields set, and write the engine output and/or the budget "
        "at full precision (without one: the budget as CSV on standard output)",
        &RunSimulate},
    Command{
        "sweep",
        "DATAFILE PLAN.csv OUTDIR [-j N] [--shard K/M] [--allow-failures] [--resume | --check] [--scalar]",
        "simulate DATAFILE once per row of PLAN.csv (a header of field names, one row per run) on N "
        "threads; every cell is checked before the first run, an empty cell keeps the data file's value "
        "and a row of empty cells is skipped; the budgets to OUTDIR/results.csv in row order, failed runs "
        "to OUTDIR/failures.csv, the engine's warnings to OUTDIR/warnings.csv (row,code,message; the "
        "climate's, shared by every run, with no row), what they are of to OUTDIR/sweep.txt; exit status 1 "
        "when any run failed, 0 with --allow-failures. One sweep at a time in OUTDIR. Stopped by SIGINT or "
        "SIGTERM (or killed), it leaves the runs done in OUTDIR/*.partial, and --resume goes on from them "
        "if the plan and the data file are the same. --check reads and checks the plan and the data file "
        "(and OUTDIR, when given) and runs nothing; -j is at most 4 threads a usable core. Rows of one layer "
        "count run together, a run in each lane of the processor's vectors, with the results of runs one "
        "by one; --scalar runs them one by one, and QUILVAN_ISA=scalar|sse2|avx2|avx512 caps the vectors",
        &RunSweep},
};

void PrintHelp(std::ostream& out)
{
    out << "usage: quilvan-batch COMMAND ARGUMENTS\n"
           "The jobs of the Quilvan front end, without windows.\n\ncommands:\n";
    for (const auto& command : kCommands)
        out << "  " << command.name << ' ' << command.usage << "\n      " << command.summary << '\n';
    out << "\n\"-\" as a file name is standard output (or standard input, where a command reads one file).\n"
           "Exit status: 0 on success; 1 when a sweep ran every row but some runs failed (its files are "
           "complete); 130 or 143 when stopped by SIGINT or SIGTERM; 2 on any other failure, with one line "
           "on standard error.\n";
}

// Runs a command; what the system could not give it (memory, a thread)
// ends it with a line as any other failure does. Its outputs are written
// whole or not at all, so nothing half written stays behind.
int Run(const Command& command, const CommandContext& context)
{
    // Made before the try block because the handlers are outside its scope; they only have to fill
    // in the problem.
    quilvan::Error stopped{command.name, 0, {}};
    try {
        const auto result = command.run(context);
        if (result)
            return 0;
        const auto& failure = result.error();
        // The command has already told the user what went wrong, so only the status is passed on
        // and no second line is printed.
        if (failure.reported)
            return failure.status;
        // A copy, because the failure is const and its file may have to be renamed for display:
        // the standard stream's marker is shown as standard input.
        quilvan::Error shown = failure.error;
        if (shown.file == quilvan::kStandardStream)
            shown.file = quilvan::kStandardInputName;
        // A usage mistake shows the command's own usage line with the problem in parentheses;
        // other failures show the file as well when there is one.
        if (failure.usage)
            std::cerr << "quilvan-batch: usage: quilvan-batch " << command.name << ' ' << command.usage
                      << " (" << shown.problem << ")\n";
        else
            std::cerr << "quilvan-batch: " << (shown.file.empty() ? shown.problem : shown.Message()) << '\n';
        return failure.status;
    } catch (const std::bad_alloc&) {
        // This handler and the next must stand before the one for std::exception, the base of both
        // types, which would otherwise catch them with its general text.
        stopped.problem = "stopped: out of memory";
    } catch (const std::system_error& e) {
        stopped.problem = "stopped: the system refused a thread or a lock: " + e.code().message();
    } catch (const std::exception& e) {
        stopped.problem = std::string("stopped: ") + e.what();
    }
    std::cerr << "quilvan-batch: " << stopped.Message() << '\n';
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // A file size limit then fails a write with a reason, as a full disk does,
    // instead of killing the program with its temporary files left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    // The command's arguments are a span into this vector, so it has to live until Run returns.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Standard output is checked at the end: a full disk or a closed stream
    // must not pass for output written.
    const auto flushed = [](int status) {
        if (const auto written = quilvan::FlushStandardOutput(); !written) {
            std::cerr << "quilvan-batch: " << written.error().Message() << '\n';
            // A failure status already set is kept: a sweep that ended with 1 still ends with 1,
            // while a 0 becomes 2.
            return status == 0 ? 2 : status;
        }
        return status;
    };
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        // Help that was asked for is output and ends with 0; with no arguments at all it is an
        // error text, sent to standard error with status 2.
        PrintHelp(args.empty() ? std::cerr : quilvan::StandardOutput());
        return flushed(args.empty() ? 2 : 0);
    }
    for (const auto& command : kCommands) {
        if (args[0] != command.name)
            continue;
        // The span leaves out the command's name, so a command sees its own first argument at
        // index 0.
        const CommandContext context{std::span(args).subspan(1), quilvan::StandardOutput(), std::cerr};
        // Flushes after failures too, since a command may have written something before it failed.
        return flushed(Run(command, context));
    }
    // Nothing has gone to standard output on this path, so the status needs no flush.
    std::cerr << "quilvan-batch: unknown command \"" << args[0] << "\" (see quilvan-batch --help)\n";
    return 2;
}
