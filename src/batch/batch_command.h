#pragma once

#include "common/error.h"

#include <expected>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quilvan::batch {

// What a command gets: its own arguments (after the command word) and the
// two streams. A command returns an Error for anything that failed; the
// dispatcher prints it as "quilvan-batch: FILE: problem" and exits with 2,
// or with the failure's own status.
struct CommandContext {
    std::span<const std::string> args;
    std::ostream& out;
    std::ostream& err;
};

// A failed command: what went wrong, whether it was the command line
// itself, which is answered with the command's usage, and the exit status
// (a command stopped by a signal ends with 128 + its number).
struct Failure {
    Error error;
    bool usage = false;
    int status = 2;        // the exit status
    bool reported = false; // the command has said it on the error stream

    Failure(Error failure, bool usageMistake = false) : error(std::move(failure)), usage(usageMistake) {}
};

// The exit status of a sweep that ran every row but saw some of its runs
// fail: its files are complete, unlike after a refusal (2).
inline constexpr int kRunsFailedStatus = 1;

using CommandResult = std::expected<void, Failure>;

struct Command {
    const char* name;
    const char* usage;   // the arguments, as shown by --help
    const char* summary; // one line
    CommandResult (*run)(const CommandContext&);
};

// A usage mistake: the dispatcher prints it with the command's usage.
inline std::unexpected<Failure> UsageError(const std::string& problem)
{
    return std::unexpected(Failure(Error{{}, 0, problem}, true));
}

// A wrong value the command was given, said as it is, with no file and no
// usage: "quilvan-batch: --set Slope: "abc" is not a number".
inline std::unexpected<Failure> InputError(const std::string& problem)
{
    return std::unexpected(Failure(Error{{}, 0, problem}));
}

// An output that is one of the command's inputs would be lost or read half
// written: refused before anything is read, as the conversion dialog does.
// Standard input ("-") is no file an output could replace.
std::expected<void, Error> RefuseSameFile(const std::string& input, const std::string& output);

// The arguments of a command on an engine output: its files, and the year
// chosen by --year K (1-based), when given.
struct YearArguments {
    std::vector<std::string> files;
    std::optional<int> year;
};
std::expected<YearArguments, Failure> ReadYearArguments(std::span<const std::string> args);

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

CommandResult RunRewrite(const CommandContext& context);
CommandResult RunTable(const CommandContext& context);
CommandResult RunScale(const CommandContext& context);
CommandResult RunWeather(const CommandContext& context);
CommandResult RunConvert(const CommandContext& context);
CommandResult RunSimulate(const CommandContext& context);
CommandResult RunSweep(const CommandContext& context);

} // namespace quilvan::batch
