/*
 * Picks a command by the first argument from a table, runs it and turns its result into an exit
 * status. A command returns its failure instead of printing it, and the line on standard error is
 * put together in one place here. The help text is built from the same table.
 */
#include "batch/batch_command.h"

#include "common/file_io.h"

#include <array>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace quilvan::batch;

// A row here makes a command both callable and listed in the help.
const std::array kCommands = {
    Command{"rewrite", "IN OUT", "read a data file and write it back as the program writes it", &RunRewrite},
    Command{"table", "DATAOUT [OUT]",
            "write the budget table of an engine output to OUT (default: table.dat here)", &RunTable},
    Command{"scale", "DATAOUT", "print the graph scale of an engine output, one \"Name value\" a line",
            &RunScale},
    Command{"weather", "--climate STATS --year YYYY --seed N BASE OUT",
            "write BASE's parameters with one generated year of weather as OUT", &RunWeather},
    Command{"convert",
            "LEGACY OUT [--precip cm|inch] [--solar langley|kJ/m2] [--vapor milibar|pascal] "
            "[--temp celcius|farenheit] [--wind m/s|ml/hour|km/hour] [--progress]",
            "convert a legacy input file into a data file, the weather data from the units named",
            &RunConvert},
};

void PrintHelp(std::ostream& out)
{
    out << "usage: quilvan-batch COMMAND ARGUMENTS\n"
           "The jobs of the Quilvan front end, without windows.\n\ncommands:\n";
    for (const auto& command : kCommands)
        out << "  " << command.name << ' ' << command.usage << "\n      " << command.summary << '\n';
    out << "\nExit status: 0 on success, 2 on failure with one line on standard error.\n";
}

} // namespace

namespace quilvan::batch {

std::expected<void, Error> RefuseSameFile(const std::string& input, const std::string& output)
{
    if (IsSameFile(input, output))
        return std::unexpected(Error{output, 0, kSameFileProblem});
    return {};
}

} // namespace quilvan::batch

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        // Help that was asked for is a result and goes to standard output with status 0; a missing
        // command is a mistake, so the same text goes to standard error with status 2.
        PrintHelp(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 2 : 0;
    }
    for (const auto& command : kCommands) {
        if (args[0] != command.name)
            continue;
        // The span only views args, which lives until main ends; with no further words it is
        // empty.
        const CommandContext context{std::span(args).subspan(1), std::cout, std::cerr};
        const auto result = command.run(context);
        if (!result) {
            const auto& [error, usage] = result.error();
            // A usage mistake carries no file name, so its problem is put after the command's
            // usage: "convert" with one path ends in "(convert needs LEGACY and OUT)".
            if (usage)
                std::cerr << "quilvan-batch: usage: quilvan-batch " << command.name << ' ' << command.usage
                          << " (" << error.problem << ")\n";
            else
                std::cerr << "quilvan-batch: " << error.Message() << '\n';
            return 2;
        }
        return 0;
    }
    std::cerr << "quilvan-batch: unknown command \"" << args[0] << "\" (see quilvan-batch --help)\n";
    return 2;
}
