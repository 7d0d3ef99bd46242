#pragma once

#include "input/diagnostics.h"
#include "run/simulation.h"

#include <expected>
#include <optional>
#include <ostream>
#include <span>
#include <string>

namespace quilvan {

inline constexpr const char* kEngineUsage =
    "usage: cquilvan /d INPUT OUTPUT [--start-year YYYY] [--daily FILE.csv]";
inline constexpr const char* kEngineHelp =
    "usage: cquilvan /d INPUT OUTPUT [--start-year YYYY] [--daily FILE.csv]\n"
    "Simulates the data file INPUT, one day at a time, and writes the monthly and annual water budget of\n"
    "each of its years to OUTPUT. Warnings go to standard error; a failed run writes nothing.\n"
    "\n"
    "options:\n"
    "  --start-year YYYY   the year of the first month's label when the climate title names none\n"
    "  --daily FILE.csv    also write every simulated day as CSV\n"
    "  -h, --help          print this help and exit\n"
    "  --version           print the version and exit\n"
    "Options take their value as --option VALUE or --option=VALUE.\n"
    "\n"
    "exit status: 0 success; 1 a wrong command line; 2 the input cannot be read; 3 a parameter out of\n"
    "range; 4 unusable climate data; 5 a numerical failure; 6 the output cannot be written. The hundreds\n"
    "digit of an error's code (E301) is the status.\n";

struct EngineOptions {
    std::string input;
    std::string output;
    std::optional<int> startYear;
    std::string dailyPath; // empty: no daily file
    // --help and --version answer instead of a run.
    enum class Request { Run, Help, Version } request = Request::Run;
};

// The --daily file of a run simulated with keepDays: one line per day, CR LF.
std::string FormatDailyFile(const Simulation& simulation);

// The arguments after the program name: "/d INPUT OUTPUT", then the options
// in any order, each at most once.
std::expected<EngineOptions, EngineFailure> ParseEngineCommandLine(std::span<const std::string> args);

// The whole run as the program makes it: reads INPUT, simulates its years,
// checks the budgets, writes OUTPUT (and the daily file). Any OUTPUT of an
// earlier run is removed first, so after a failure no output exists at all;
// an OUTPUT that is read-only is refused and kept, the new one has the old
// one's permission bits, and through a symbolic link the file it leads to is
// removed and written, the link kept.
// Warnings and the error line go to err, the answer to --help and
// --version to out; returns the exit status.
int RunEngineCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace quilvan
