#pragma once

#include "common/error.h"

#include <expected>
#include <ostream>
#include <span>
#include <string>

namespace quilvan::batch {

// What a command gets: its own arguments (after the command word) and the
// two streams. A command returns an Error for anything that failed; the
// dispatcher prints it as "quilvan-batch: FILE: problem" and exits with 2.
struct CommandContext {
    std::span<const std::string> args;
    std::ostream& out;
    std::ostream& err;
};

using CommandResult = std::expected<void, Error>;

struct Command {
    const char* name;
    const char* usage;   // the arguments, as shown by --help
    const char* summary; // one line
    CommandResult (*run)(const CommandContext&);
};

// A usage mistake, reported like any other failure.
inline std::unexpected<Error> UsageError(const std::string& problem)
{
    return std::unexpected(Error{"usage", 0, problem});
}

CommandResult RunRewrite(const CommandContext& context);
CommandResult RunTable(const CommandContext& context);
CommandResult RunScale(const CommandContext& context);
CommandResult RunWeather(const CommandContext& context);
CommandResult RunConvert(const CommandContext& context);

} // namespace quilvan::batch
