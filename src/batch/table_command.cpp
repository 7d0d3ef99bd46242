#include "batch/batch_command.h"

#include "budget/budget_table.h"
#include "budget/engine_output.h"

namespace quilvan::batch {

// Writes the budget table of an engine output, every year as "Restart..."
// does or the one year --year chooses; without OUT it lands in the current
// folder under the program's own name for it.
CommandResult RunTable(const CommandContext& context)
{
    const auto args = ReadYearArguments(context.args);
    if (!args)
        return std::unexpected(args.error());
    const auto& files = args->files;
    if (files.empty() || files.size() > 2)
        return UsageError("table needs DATAOUT and at most one OUT");
    // Without OUT the table lands in table.dat here, which may be DATAOUT too.
    const std::string path = files.size() == 2 ? files[1] : kBudgetTableFileName;
    if (auto distinct = RefuseSameFile(files[0], path); !distinct)
        return std::unexpected(distinct.error());
    const auto output = ReadEngineOutput(files[0]);
    if (!output)
        return std::unexpected(output.error());
    if (!args->year)
        return WriteBudgetTable(output->years, path);
    const auto year = YearIndex(output->years, *args->year, files[0]);
    if (!year)
        return std::unexpected(year.error());
    return WriteBudgetTable(std::span(&output->years[*year], 1), path);
}

} // namespace quilvan::batch
