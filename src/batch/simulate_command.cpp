#include "batch/batch_command.h"
#include "batch/command_line.h"
#include "batch/model_run.h"
#include "batch/stop_signals.h"

#include "common/file_io.h"
#include "common/output_file.h"
#include "data/data_file.h"
#include "input/field_reader.h"
#include "run/engine_command.h"
#include "run/simulation.h"

#include <algorithm>
#include <array>
#include <memory>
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
    bool longForm = false; // --long: the budget CSV in its long form
};

// The command line as given, before its values are checked.
struct SimulateWords {
    std::string dataFile;
    std::vector<std::string> sets;
    std::array<std::optional<std::string>, 4> outputs; // as kOutputOptions
    bool longForm = false;
};

struct OutputOption {
    std::string_view option;
    std::string SimulateOptions::*path;
    std::string_view placeholder;
    std::string_view help;
};

const std::array<OutputOption, 4> kOutputOptions = {{
    {"--out", &SimulateOptions::out, "DATAOUT", "the engine output, byte for byte what cquilvan writes"},
    {"--csv", &SimulateOptions::csv, "FILE", "the budget as CSV, every value at full precision"},
    {"--json", &SimulateOptions::json, "FILE", "the budget as JSON, every value at full precision"},
    {"--daily", &SimulateOptions::daily, "FILE", "every simulated day as CSV, as cquilvan --daily writes it"},
}};

std::expected<SimulateOptions, Failure> CheckOptions(const SimulateWords& words)
{
    SimulateOptions options;
    options.dataFile = words.dataFile;
    for (const std::string& text : words.sets) {
        auto assignment = ParseOverride(text);
        if (!assignment)
            return std::unexpected(assignment.error());
        // The last one would win in silence, as the plan refuses a column named twice.
        for (const Override& earlier : options.overrides)
            if (earlier.modelKey == assignment->modelKey &&
                (assignment->modelKey || (earlier.slot.field == assignment->slot.field &&
                                          earlier.slot.value == assignment->slot.value &&
                                          earlier.slot.layer == assignment->slot.layer)))
                return UsageError("--set " +
                                  (assignment->modelKey ? std::string(assignment->modelKey->name)
                                                        : SlotName(assignment->slot)) +
                                  " given twice");
        options.overrides.push_back(std::move(*assignment));
    }
    for (std::size_t k = 0; k < kOutputOptions.size(); ++k) {
        if (!words.outputs[k])
            continue;
        if (words.outputs[k]->empty())
            return UsageError(std::string(kOutputOptions[k].option) + " needs a file name");
        options.*(kOutputOptions[k].path) = *words.outputs[k];
    }
    options.longForm = words.longForm;
    // Else it would shape nothing, without a word.
    if (options.longForm && options.csv.empty() &&
        std::ranges::any_of(kOutputOptions, [&](const auto& o) { return !(options.*(o.path)).empty(); }))
        return UsageError("--long is the form of the budget CSV: give --csv FILE (or no output option, for "
                          "the CSV on standard output)");
    return options;
}

// Simulates a data file in-process, with overrides, and writes the engine
// output and the budget at full precision; without an output option the
// budget goes to standard output as CSV.
CommandResult Simulate(const SimulateWords& words, const CommandContext& context)
{
    auto options = CheckOptions(words);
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
    // Checked with every --set in, as a run may set the layers too; the
    // engine would blame a model section line the file does not have.
    for (const Override& o : options->overrides)
        if (o.modelKey && o.modelKey->id == ModelKeyId::WaterTableDepth)
            if (const auto depth = StrictNumber(o.value))
                if (auto problem = WaterTableProblem(dataSet, *depth))
                    return InputError("--set " + std::string(o.modelKey->name) + " \"" + o.value +
                                      "\": " + *problem);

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

    const CsvForm form = options->longForm ? CsvForm::Long : CsvForm::Wide;
    std::string csv = BudgetCsvHeader(form) + '\n';
    AppendBudgetCsvLines(csv, *simulation, {}, form);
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

} // namespace

CommandRun DeclareSimulate(CLI::App& command)
{
    auto words = std::make_shared<SimulateWords>();
    command.description("simulate a data file in-process with the fields set, and write the engine output "
                        "and/or the budget at full precision (without one: the budget as CSV on standard "
                        "output)");
    Argument(command, "DATAFILE", words->dataFile, "the data file to simulate (\"-\": standard input)");
    Values(command, "--set", "FIELD=VALUE", words->sets,
           "run with VALUE in FIELD's place, as the data file would carry it (Slope=12.5, "
           "SatConductivity[2]=30), or with a model key set (root_beta=0.966); each once");
    for (std::size_t k = 0; k < kOutputOptions.size(); ++k)
        Value(command, std::string(kOutputOptions[k].option), std::string(kOutputOptions[k].placeholder),
              words->outputs[k], std::string(kOutputOptions[k].help));
    Flag(command, "--long", words->longForm,
         "the budget CSV a line per quantity (year,period,month,label,quantity,value), not a column each");
    command.footer("An output named \"-\" is standard output. The outputs of a run are written all or none.");
    return [words](const CommandContext& context) { return Simulate(*words, context); };
}

} // namespace quilvan::batch
