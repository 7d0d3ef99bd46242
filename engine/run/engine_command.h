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

struct EngineOptions {
    std::string input;
    std::string output;
    std::optional<int> startYear;
    std::string dailyPath; // empty: no daily file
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
// Warnings and the error line go to err; returns the exit status.
int RunEngineCommand(std::span<const std::string> args, std::ostream& err);

} // namespace quilvan
