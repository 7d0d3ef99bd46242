#include "batch/batch_command.h"

#include "data/climate_rows.h"
#include "data/data_file.h"

namespace quilvan::batch {

// Reads a data file and writes it back exactly as "Simulation..." does after a
// Yes with no edits: the day lines come from a freshly filled climate grid,
// and the further climate blocks follow as read.
CommandResult RunRewrite(const CommandContext& context)
{
    if (context.args.size() != 2)
        return UsageError("rewrite needs IN and OUT");
    if (auto distinct = RefuseSameFile(context.args[0], context.args[1]); !distinct)
        return std::unexpected(distinct.error());
    InputDataSet dataSet;
    const auto read = ReadDataFile(context.args[0], dataSet);
    if (!read)
        return std::unexpected(read.error());
    return WriteDataFile(context.args[1], dataSet, FreshClimateGridRows(dataSet));
}

} // namespace quilvan::batch
