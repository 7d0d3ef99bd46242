#include "batch/batch_command.h"

#include "budget/engine_output.h"

#include <charconv>
#include <string_view>

namespace quilvan::batch {

namespace {

// The shortest text that reads back as the same double, so a script sees the
// exact value the graphs use.
std::string_view ShortestText(double value, char (&buffer)[64])
{
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

} // namespace

// Prints the graph scale of an engine output, one "Name value" a line.
CommandResult RunScale(const CommandContext& context)
{
    if (context.args.size() != 1)
        return UsageError("scale needs DATAOUT");
    const auto output = ReadEngineOutput(context.args[0]);
    if (!output)
        return std::unexpected(output.error());
    const GraphScale& scale = output->scale;
    const std::pair<const char*, double> fields[] = {
        {"LeftTop", scale.LeftTop},     {"LeftStep", scale.LeftStep},       {"LeftZeroY", scale.LeftZeroY},
        {"RightTop", scale.RightTop},   {"RightBottom", scale.RightBottom}, {"RightRange", scale.RightRange},
        {"RightStep", scale.RightStep}, {"RightZeroY", scale.RightZeroY},
    };
    char buffer[64];
    for (const auto& [name, value] : fields)
        context.out << name << ' ' << ShortestText(value, buffer) << '\n';
    return {};
}

} // namespace quilvan::batch
