#include "batch/batch_command.h"

#include "budget/budget_table.h"
#include "budget/engine_output.h"

namespace quilvan::batch {

// Writes the budget table of an engine output, as "Restart..." does; without
// OUT it lands in the current folder under the program's own name for it.
CommandResult RunTable(const CommandContext& context)
{
    if (context.args.empty() || context.args.size() > 2)
        return UsageError("table needs DATAOUT and at most one OUT");
    // Without OUT the table lands in table.dat here, which may be DATAOUT too.
    const std::string path = context.args.size() == 2 ? context.args[1] : kBudgetTableFileName;
    if (auto distinct = RefuseSameFile(context.args[0], path); !distinct)
        return std::unexpected(distinct.error());
    const auto output = ReadEngineOutput(context.args[0]);
    if (!output)
        return std::unexpected(output.error());
    return WriteBudgetTable(output->entries, path);
}

} // namespace quilvan::batch
