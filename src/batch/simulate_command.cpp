#include "batch/batch_command.h"
#include "batch/model_run.h"

#include "common/file_io.h"
#include "data/data_file.h"
#include "run/engine_command.h"
#include "run/simulation.h"

#include <algorithm>
#include <array>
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
    std::vector<std::pair<std::string, std::string>> outputs; // path, bytes
    std::vector<std::string> paths;
    for (const auto& option : kOutputOptions) {
        const std::string& path = (*options).*(option.path);
        if (path.empty())
            continue;
        if (auto distinct = RefuseSameFile(options->dataFile, path); !distinct)
            return std::unexpected(distinct.error());
        for (const std::string& other : paths)
            if (IsSameFile(other, path))
                return UsageError("\"" + path + "\" is named for two outputs");
        paths.push_back(path);
    }

    InputDataSet dataSet;
    const auto lines = ReadDataFile(options->dataFile, dataSet);
    if (!lines)
        return std::unexpected(lines.error());
    if (auto applied = ApplyOverrides(dataSet, options->overrides); !applied)
        return std::unexpected(Error{options->dataFile, 0, applied.error()});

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

    std::string csv = BudgetCsvHeader() + '\n';
    AppendBudgetCsvLines(csv, *simulation);
    if (paths.empty()) {
        context.out << csv;
        return {};
    }
    if (!options->out.empty())
        outputs.emplace_back(options->out, FormatBudgetFile(*simulation));
    if (!options->csv.empty())
        outputs.emplace_back(options->csv, std::move(csv));
    if (!options->json.empty())
        outputs.emplace_back(options->json, BudgetJson(*simulation));
    if (!options->daily.empty())
        outputs.emplace_back(options->daily, FormatDailyFile(*simulation));
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        if (auto written = WriteFileAtomically(outputs[k].first, outputs[k].second); !written) {
            // All or none: the outputs of one run belong together.
            for (std::size_t done = 0; done < k; ++done)
                RemoveFileQuietly(outputs[done].first);
            return std::unexpected(written.error());
        }
    }
    return {};
}

} // namespace quilvan::batch
