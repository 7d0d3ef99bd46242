#include "batch/batch_command.h"
#include "batch/command_line.h"

#include "common/file_io.h"
#include "common/output_file.h"

#include <array>
#include <csignal>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace quilvan::batch;

// Every command of the program, in the order --help lists them.
const std::array kCommands = {
    Command{"rewrite", &DeclareRewrite},     Command{"table", &DeclareTable},
    Command{"scale", &DeclareScale},         Command{"weather", &DeclareWeather},
    Command{"climate", &DeclareClimate},     Command{"convert", &DeclareConvert},
    Command{"simulate", &DeclareSimulate},   Command{"sweep", &DeclareSweep},
    Command{"plan", &DeclarePlan},           Command{"sensitivity", &DeclareSensitivity},
    Command{"calibrate", &DeclareCalibrate},
};

// Runs a command; what the system could not give it (memory, a thread)
// ends it with a line as any other failure does. Its outputs are written
// whole or not at all, so nothing half written stays behind.
int Run(const CLI::App& command, const CommandRun& run, const CommandContext& context)
{
    quilvan::Error stopped{command.get_name(), 0, {}};
    try {
        const auto result = run(context);
        if (result)
            return 0;
        const auto& failure = result.error();
        if (failure.reported)
            return failure.status;
        quilvan::Error shown = failure.error;
        if (shown.file == quilvan::kStandardStream)
            shown.file = quilvan::kStandardInputName;
        if (failure.usage)
            std::cerr << "quilvan-batch: usage: " << UsageLine(command) << " (" << shown.problem << ")\n";
        else
            std::cerr << "quilvan-batch: " << (shown.file.empty() ? shown.problem : shown.Message()) << '\n';
        return failure.status;
    } catch (const std::bad_alloc&) {
        stopped.problem = "stopped: out of memory";
    } catch (const std::system_error& e) {
        stopped.problem = "stopped: the system refused a thread or a lock: " + e.code().message();
    } catch (const std::exception& e) {
        stopped.problem = std::string("stopped: ") + e.what();
    }
    std::cerr << "quilvan-batch: " << stopped.Message() << '\n';
    return kFailedStatus;
}

} // namespace

int main(int argc, char** argv)
{
    // A file size limit then fails a write with a reason, as a full disk does,
    // instead of killing the program with its temporary files left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    // Standard output is checked at the end: a full disk or a closed stream
    // must not pass for output written.
    const auto flushed = [](int status) {
        if (const auto written = quilvan::FlushStandardOutput(); !written) {
            std::cerr << "quilvan-batch: " << written.error().Message() << '\n';
            return status == 0 ? kFailedStatus : status;
        }
        return status;
    };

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
        quilvan::StandardOutput() << commandLine.Help(request.command);
        return flushed(0);
    case Kind::Version:
        quilvan::StandardOutput() << "quilvan-batch " << QUILVAN_VERSION << '\n';
        return flushed(0);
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
    const CommandContext context{quilvan::StandardOutput(), std::cerr, request.quiet};
    return flushed(Run(*request.command, chosen->second, context));
}
