#include "batch/batch_command.h"
#include "batch/model_run.h"
#include "batch/stop_signals.h"

#include "common/file_io.h"
#include "common/output_file.h"
#include "data/data_file.h"
#include "run/engine_command.h"
#include "run/simulation.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace quilvan::batch {

namespace {

struct SimulateOptions {
    std::string dataFile;
    std::vector<Override> overrides;
    std::string out;
    std::string csv;
    std::string json;
    std::string daily;
};

struct OutputOption {
    std::string_view option;
    std::string SimulateOptions::*path;
};

const std::array<OutputOption, 4> kOutputOptions = {{
    {"--out", &SimulateOptions::out},
    {"--csv", &SimulateOptions::csv},
    {"--json", &SimulateOptions::json},
    {"--daily", &SimulateOptions::daily},
}};

std::expected<SimulateOptions, Failure> ParseOptions(std::span<const std::string> args)
{
    SimulateOptions options;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (!arg.starts_with("--")) {
            if (!options.dataFile.empty())
                return UsageError("unexpected argument \"" + arg + "\"");
            options.dataFile = arg;
            continue;
        }
        const auto found = std::ranges::find(kOutputOptions, arg, &OutputOption::option);
        if (arg != "--set" && found == kOutputOptions.end())
            return UsageError("unknown option \"" + arg + "\"");
        if (k + 1 >= args.size())
            return UsageError(arg + " needs a value");
        const std::string& value = args[++k];
        if (arg == "--set") {
            auto assignment = ParseOverride(value);
            if (!assignment)
                return std::unexpected(assignment.error());
            // The last one would win in silence, as the plan refuses a column named twice.
            for (const Override& earlier : options.overrides)
                if (earlier.slot.field == assignment->slot.field &&
                    earlier.slot.value == assignment->slot.value &&
                    earlier.slot.layer == assignment->slot.layer)
                    return UsageError("--set " + SlotName(assignment->slot) + " given twice");
            options.overrides.push_back(std::move(*assignment));
            continue;
        }
        std::string& path = options.*(found->path);
        if (!path.empty())
            return UsageError(arg + " given twice");
        if (value.empty())
            return UsageError(arg + " needs a file name");
        path = value;
    }
    if (options.dataFile.empty())
        return UsageError("simulate needs DATAFILE");
    return options;
}

} // namespace

// Simulates a data file in-process, with overrides, and writes the engine
// output and the budget at full precision; without an output option the
// budget goes to standard output as CSV.
CommandResult RunSimulate(const CommandContext& context)
{
    auto options = ParseOptions(context.args);
    if (!options)
        return std::unexpected(options.error());
    std::vector<std::string> paths;
    std::vector<OutputTarget> targets;
    for (const auto& option : kOutputOptions) {
        const std::string& path = (*options).*(option.path);
        if (path.empty())
            continue;
        if (auto distinct = RefuseSameFile(options->dataFile, path); !distinct)
            return std::unexpected(distinct.error());
        const auto target = ExamineOutput(path);
        if (!target)
            return std::unexpected(target.error());
        for (std::size_t k = 0; k < paths.size(); ++k) {
            const bool oneStream = target->kind == OutputKind::Stream &&
                                   targets[k].kind == OutputKind::Stream &&
                                   target->descriptor == targets[k].descriptor;
            if (oneStream || IsSameFile(paths[k], path))
                return UsageError("\"" + path + "\" is named for two outputs");
        }
        paths.push_back(path);
        targets.push_back(*target);
    }

    InputDataSet dataSet;
    const auto lines = ReadDataFile(options->dataFile, dataSet);
    if (!lines)
        return std::unexpected(lines.error());
    if (auto applied = ApplyOverrides(dataSet, options->overrides); !applied)
        return std::unexpected(Error{options->dataFile, 0, applied.error()});

    // From the first temporary file on, a signal ends the command cleanly.
    const StopSignals stopSignals;
    // Every output is opened before the run, so that a folder that is not
    // there or a file that may not be written is found before any time is
    // spent, and none is touched until all are written.
    std::vector<std::pair<std::string, PendingFile>> outputs; // option's path, file
    for (const std::string& path : paths) {
        auto file = PendingFile::Open(path);
        if (!file)
            return std::unexpected(file.error());
        outputs.emplace_back(path, std::move(*file));
    }

    Diagnostics diagnostics;
    SimulationOptions simulationOptions;
    simulationOptions.keepDays = !options->daily.empty();
    const auto simulation = SimulateDataSet(dataSet, *lines, diagnostics, simulationOptions);
    for (const auto& line : diagnostics.PrintedLines())
        context.err << line << '\n';
    if (!simulation)
        return std::unexpected(
            Error{options->dataFile, 0,
                  MessageCode('E', simulation.error().code) + ": " + simulation.error().text});
    const auto stopped = [&](const char* left) -> std::optional<Failure> {
        if (StopSignals::Caught() == 0)
            return std::nullopt;
        Failure failure(
            Error{options->dataFile, 0, "stopped by " + SignalName(StopSignals::Caught()) + "; " + left});
        failure.status = StoppedStatus(StopSignals::Caught());
        return failure;
    };
    if (auto failure = stopped("no output was written"))
        return std::unexpected(*failure);

    std::string csv = BudgetCsvHeader() + '\n';
    AppendBudgetCsvLines(csv, *simulation);
    if (paths.empty()) {
        context.out << csv;
        return {};
    }
    const auto bytesOf = [&](const std::string& path) {
        if (path == options->out)
            return FormatBudgetFile(*simulation);
        if (path == options->csv)
            return csv;
        if (path == options->json)
            return BudgetJson(*simulation);
        return FormatDailyFile(*simulation);
    };
    // All or none: the outputs of one run belong together. The files that
    // are replaced are written first and put in place last; a stream or a
    // device, which no rename can keep back, gets its bytes in between.
    for (const bool streams : {false, true})
        for (auto& [path, file] : outputs) {
            if ((file.Kind() != OutputKind::Replace) != streams)
                continue;
            if (auto written = file.Write(bytesOf(path)); !written)
                return std::unexpected(written.error());
            if (auto closed = file.Close(); !closed)
                return std::unexpected(closed.error());
        }
    if (auto failure = stopped("no output file was replaced"))
        return std::unexpected(*failure);
    for (auto& [path, file] : outputs)
        if (auto committed = file.Commit(); !committed)
            return std::unexpected(committed.error());
    return {};
}

} // namespace quilvan::batch
