#include "batch/batch_command.h"
#include "batch/command_line.h"

#include "budget/budget_table.h"
#include "budget/engine_output.h"

#include <memory>

namespace quilvan::batch {

namespace {

struct TableOptions {
    std::string dataOut;
    std::optional<std::string> out;
    std::optional<std::string> year;
};

// Writes the budget table of an engine output, every year as "Restart..."
// does or the one year --year chooses; without OUT it lands in the current
// folder under the program's own name for it.
CommandResult Table(const TableOptions& options)
{
    const auto year = YearNumber(options.year);
    if (!year)
        return std::unexpected(year.error());
    // Without OUT the table lands in table.dat here, which may be DATAOUT too.
    const std::string path = options.out.value_or(kBudgetTableFileName);
    if (auto distinct = RefuseSameFile(options.dataOut, path); !distinct)
        return distinct;
    const auto output = ReadEngineOutput(options.dataOut);
    if (!output)
        return std::unexpected(output.error());
    if (!*year)
        return WriteBudgetTable(output->years, path);
    const auto index = YearIndex(output->years, **year, options.dataOut);
    if (!index)
        return std::unexpected(index.error());
    return WriteBudgetTable(std::span(&output->years[*index], 1), path);
}

} // namespace

CommandRun DeclareTable(CLI::App& command)
{
    auto options = std::make_shared<TableOptions>();
    command.description("write the budget table of an engine output, every year or year K, to OUT "
                        "(default: table.dat here)");
    Argument(command, "DATAOUT", options->dataOut, "the engine output (the budget file of a run) to read");
    OptionalArgument(command, "OUT", options->out,
                     std::string("the table to write (default: ") + kBudgetTableFileName +
                         " in the current folder)");
    DeclareYear(command, options->year, "only year K of the output, 1 for the first (default: every year)");
    return [options](const CommandContext&) { return Table(*options); };
}

} // namespace quilvan::batch
