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

// Prints the graph scale of one year of an engine output (--year, 1 unless
// given), one "Name value" a line.
CommandResult RunScale(const CommandContext& context)
{
    const auto args = ReadYearArguments(context.args);
    if (!args)
        return std::unexpected(args.error());
    if (args->files.size() != 1)
        return UsageError("scale needs DATAOUT");
    const auto output = ReadEngineOutput(args->files[0]);
    if (!output)
        return std::unexpected(output.error());
    const auto year = YearIndex(output->scales, args->year.value_or(1), args->files[0]);
    if (!year)
        return std::unexpected(year.error());
    const GraphScale& scale = output->scales[*year];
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
