#include "batch/batch_command.h"
#include "batch/command_line.h"

#include "budget/engine_output.h"

#include <charconv>
#include <memory>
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

struct ScaleOptions {
    std::string dataOut;
    std::optional<std::string> year;
};

// Prints the graph scale of one year of an engine output (--year, 1 unless
// given), one "Name value" a line.
CommandResult Scale(const ScaleOptions& options, std::ostream& out)
{
    const auto year = YearNumber(options.year);
    if (!year)
        return std::unexpected(year.error());
    const auto output = ReadEngineOutput(options.dataOut);
    if (!output)
        return std::unexpected(output.error());
    const auto index = YearIndex(output->scales, year->value_or(1), options.dataOut);
    if (!index)
        return std::unexpected(index.error());
    const GraphScale& scale = output->scales[*index];
    const std::pair<const char*, double> fields[] = {
        {"LeftTop", scale.LeftTop},     {"LeftStep", scale.LeftStep},       {"LeftZeroY", scale.LeftZeroY},
        {"RightTop", scale.RightTop},   {"RightBottom", scale.RightBottom}, {"RightRange", scale.RightRange},
        {"RightStep", scale.RightStep}, {"RightZeroY", scale.RightZeroY},
    };
    char buffer[64];
    for (const auto& [name, value] : fields)
        out << name << ' ' << ShortestText(value, buffer) << '\n';
    return {};
}

} // namespace

CommandRun DeclareScale(CLI::App& command)
{
    auto options = std::make_shared<ScaleOptions>();
    command.description("print the graph scale of year K (default 1) of an engine output, one "
                        "\"Name value\" a line");
    Argument(command, "DATAOUT", options->dataOut, "the engine output (the budget file of a run) to read");
    DeclareYear(command, options->year, "the year of the output, 1 for the first (default: 1)");
    return [options](const CommandContext& context) { return Scale(*options, context.out); };
}

} // namespace quilvan::batch
