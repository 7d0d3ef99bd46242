#include "batch/batch_command.h"

#include <array>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace quilvan::batch;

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
    Command{"climate",
            "STATION.csv --out DATA.in [--base BASE.in] [--wind-height M] "
            "[--date-format YYYY-MM-DD|DD.MM.YYYY|MM/DD/YYYY] [--delimiter comma|semicolon|tab] "
            "[--decimal-comma] [--fill-gaps N] [--drop-partial-years]",
            "turn a daily station table into a data file: BASE's parameters (default: the installed "
            "default.in) and one climate block a calendar year",
            &RunClimate},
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
        "sweep", "DATAFILE PLAN.csv OUTDIR [-j N] [--shard K/M] [--allow-failures]",
        "simulate DATAFILE once per row of PLAN.csv (a header of field names, one row per run) on N "
        "threads; every cell is checked before the first run, an empty cell keeps the data file's value "
        "and a row of empty cells is skipped; the budgets to OUTDIR/results.csv in row order, failed runs "
        "to OUTDIR/failures.csv, the engine's warnings to OUTDIR/warnings.csv (row,code,message; the "
        "climate's, shared by every run, with no row); exit status 1 when any run failed, 0 with "
        "--allow-failures",
        &RunSweep},
};

void PrintHelp(std::ostream& out)
{
    out << "usage: quilvan-batch COMMAND ARGUMENTS\n"
           "The jobs of the Quilvan front end, without windows.\n\ncommands:\n";
    for (const auto& command : kCommands)
        out << "  " << command.name << ' ' << command.usage << "\n      " << command.summary << '\n';
    out << "\nExit status: 0 on success; 1 when a sweep ran every row but some runs failed (its files are "
           "complete); 2 on any other failure, with one line on standard error.\n";
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        PrintHelp(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 2 : 0;
    }
    for (const auto& command : kCommands) {
        if (args[0] != command.name)
            continue;
        const CommandContext context{std::span(args).subspan(1), std::cout, std::cerr};
        const auto result = command.run(context);
        if (!result) {
            const auto& [error, usage, status, reported] = result.error();
            if (reported)
                return status;
            if (usage)
                std::cerr << "quilvan-batch: usage: quilvan-batch " << command.name << ' ' << command.usage
                          << " (" << error.problem << ")\n";
            else
                std::cerr << "quilvan-batch: " << (error.file.empty() ? error.problem : error.Message())
                          << '\n';
            return status;
        }
        return 0;
    }
    std::cerr << "quilvan-batch: unknown command \"" << args[0] << "\" (see quilvan-batch --help)\n";
    return 2;
}
