#include "batch/batch_command.h"
#include "batch/command_line.h"

#include <array>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quilvan::batch;

// A command that still reads its own words: they reach it as they were typed.
template <CommandResult (*run)(const CommandContext&)> CommandRun OwnWords(CLI::App& command)
{
    command.prefix_command();
    command.fallthrough(false);
    return [&command](const CommandContext& context) {
        const std::vector<std::string> words = command.remaining();
        return run(CommandContext{words, context.out, context.err, context.quiet});
    };
}

CommandRun DeclareSimulateWords(CLI::App& command)
{
    command.description("simulate a data file in-process with the fields set, and write the engine output "
                        "and/or the budget at full precision (without one: the budget as CSV on standard "
                        "output)");
    return OwnWords<&RunSimulate>(command);
}

CommandRun DeclareSweepWords(CLI::App& command)
{
    command.description(
        "simulate DATAFILE once per row of PLAN.csv (a header of field names, one row per run) "
        "on N threads");
    return OwnWords<&RunSweep>(command);
}

// Every command of the program, in the order --help lists them.
const std::array kCommands = {
    Command{"rewrite", &DeclareRewrite},  Command{"table", &DeclareTable},
    Command{"scale", &DeclareScale},      Command{"weather", &DeclareWeather},
    Command{"convert", &DeclareConvert},  Command{"simulate", &DeclareSimulateWords},
    Command{"sweep", &DeclareSweepWords},
};

} // namespace

int main(int argc, char** argv)
{
    ProgramCommandLine commandLine;
    std::vector<std::pair<const CLI::App*, CommandRun>> runs;
    for (const Command& command : kCommands) {
        CLI::App& declared = commandLine.AddCommand(command.name);
        runs.emplace_back(&declared, command.declare(declared));
    }
    const auto request = commandLine.Parse(std::vector<std::string>(argv + 1, argv + argc));
    using Kind = CommandLineRequest::Kind;
    switch (request.kind) {
    case Kind::Help:
        std::cout << commandLine.Help(request.command);
        return std::cout.flush() ? 0 : kFailedStatus;
    case Kind::Version:
        std::cout << "quilvan-batch " << QUILVAN_VERSION << '\n';
        return std::cout.flush() ? 0 : kFailedStatus;
    case Kind::None:
        std::cerr << commandLine.Help(nullptr);
        return kUsageStatus;
    case Kind::Mistake:
        if (request.command)
            std::cerr << "quilvan-batch: usage: " << UsageLine(*request.command) << " (" << request.problem
                      << ")\n";
        else
            std::cerr << "quilvan-batch: " << request.problem << " (see quilvan-batch --help)\n";
        return kUsageStatus;
    case Kind::Run:
        break;
    }
    const auto chosen = std::ranges::find(runs, request.command, &decltype(runs)::value_type::first);
    const CommandContext context{{}, std::cout, std::cerr, request.quiet};
    const auto result = chosen->second(context);
    if (!result) {
        const auto& [error, usage, status, reported] = result.error();
        if (reported)
            return status;
        if (usage)
            std::cerr << "quilvan-batch: usage: " << UsageLine(*request.command) << " (" << error.problem
                      << ")\n";
        else
            std::cerr << "quilvan-batch: " << (error.file.empty() ? error.problem : error.Message()) << '\n';
        return status;
    }
    return 0;
}
