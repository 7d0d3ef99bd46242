#pragma once

#include "common/error.h"

#include <expected>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace CLI {
class App;
}

namespace quilvan::batch {

// The exit statuses, as --help and the manual list them.
inline constexpr int kFailedStatus = 1; // a run or a check failed: bad data, an engine error, a write
inline constexpr int kUsageStatus = 2;  // the command line is wrong

// What a command gets once its command line is parsed: the two streams, and
// whether the user asked for no progress and no notes (--quiet). A command
// returns a Failure for anything that failed; the dispatcher prints it as
// "quilvan-batch: FILE: problem" and exits with its status.
struct CommandContext {
    std::ostream& out;
    std::ostream& err;
    bool quiet = false;
};

// A failed command: what went wrong, whether it was the command line itself,
// which is answered with the command's usage, and the exit status: 1 for a
// failed run or check, 2 for a usage mistake (and 128 + its number for a
// command stopped by a signal).
struct Failure {
    Error error;
    bool usage = false;
    int status = kFailedStatus;
    bool reported = false; // the command has said it on the error stream

    Failure(Error failure, bool usageMistake = false)
        : error(std::move(failure)), usage(usageMistake), status(usageMistake ? kUsageStatus : kFailedStatus)
    {
    }
};

// The exit status of a sweep that ran every row but saw some of its runs
// fail: its files are complete.
inline constexpr int kRunsFailedStatus = kFailedStatus;

using CommandResult = std::expected<void, Failure>;
using CommandRun = std::function<CommandResult(const CommandContext&)>;

// One command of the program: its word, and the function that declares its
// arguments, options and help on its subcommand and gives back its run,
// which reads the values the parse has set.
struct Command {
    const char* name;
    CommandRun (*declare)(CLI::App& command);
};

// A usage mistake: the dispatcher prints it with the command's usage.
inline std::unexpected<Failure> UsageError(const std::string& problem)
{
    return std::unexpected(Failure(Error{{}, 0, problem}, true));
}

// A wrong value the command was given, said as it is, with no file and no
// usage: "quilvan-batch: --set Slope: "abc" is not a number" (status 2).
inline std::unexpected<Failure> InputError(const std::string& problem)
{
    Failure failure(Error{{}, 0, problem});
    failure.status = kUsageStatus;
    return std::unexpected(std::move(failure));
}

// An output that is one of the command's inputs would be lost or read half
// written: refused before anything is read, as the conversion dialog does,
// as a mistake of the command line (status 2) that names the output.
// Standard input ("-") is no file an output could replace.
std::expected<void, Failure> RefuseSameFile(const std::string& input, const std::string& output);

// --year K of a command on an engine output (1-based), declared on the
// command; the year, if given, once the parse has set its text.
void DeclareYear(CLI::App& command, std::optional<std::string>& text, const std::string& help);
std::expected<std::optional<int>, Failure> YearNumber(const std::optional<std::string>& text);

// Year (1-based) of the years read from file, or an Error naming the file
// and how many years it holds.
template <class Years>
std::expected<std::size_t, Error> YearIndex(const Years& years, int year, const std::string& file)
{
    if (year < 1 || static_cast<std::size_t>(year) > years.size())
        return std::unexpected(Error{file, 0,
                                     "holds " + std::to_string(years.size()) +
                                         (years.size() == 1 ? " year" : " years") + "; there is no year " +
                                         std::to_string(year)});
    return static_cast<std::size_t>(year - 1);
}

CommandRun DeclareRewrite(CLI::App& command);
CommandRun DeclareTable(CLI::App& command);
CommandRun DeclareScale(CLI::App& command);
CommandRun DeclareWeather(CLI::App& command);
CommandRun DeclareClimate(CLI::App& command);
CommandRun DeclareConvert(CLI::App& command);
CommandRun DeclareSimulate(CLI::App& command);
CommandRun DeclareSweep(CLI::App& command);
CommandRun DeclarePlan(CLI::App& command);
CommandRun DeclareSensitivity(CLI::App& command);
CommandRun DeclareCalibrate(CLI::App& command);

} // namespace quilvan::batch
