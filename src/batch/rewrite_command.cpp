#include "batch/batch_command.h"
#include "batch/command_line.h"

#include "data/climate_rows.h"
#include "data/data_file.h"

#include <memory>

namespace quilvan::batch {

namespace {

struct RewriteOptions {
    std::string in;
    std::string out;
};

// Reads a data file and writes it back exactly as "Simulation..." does after a
// Yes with no edits: the day lines come from a freshly filled climate grid,
// and the further climate blocks follow as read.
CommandResult Rewrite(const RewriteOptions& options)
{
    if (auto distinct = RefuseSameFile(options.in, options.out); !distinct)
        return distinct;
    InputDataSet dataSet;
    const auto read = ReadDataFile(options.in, dataSet);
    if (!read)
        return std::unexpected(read.error());
    return WriteDataFile(options.out, dataSet, FreshClimateGridRows(dataSet));
}

} // namespace

CommandRun DeclareRewrite(CLI::App& command)
{
    auto options = std::make_shared<RewriteOptions>();
    command.description("read a data file and write it back as the program writes it");
    Argument(command, "IN", options->in, "the data file to read");
    Argument(command, "OUT", options->out, "the data file to write (not IN)");
    return [options](const CommandContext&) { return Rewrite(*options); };
}

} // namespace quilvan::batch
