/*
 * Declares the plan command and runs it: parsing fills PlanWords with raw text, CheckOptions turns
 * that text into PlanOptions through the kPlanOptions table, and Plan copies the result into a
 * PlanRequest for MakePlan. The table that comes back is joined into CSV text, then written to a
 * file with its design beside it, or sent to the output stream without a design. The first failure
 * ends the command, and nothing is written before the options have passed and the whole plan has
 * been made.
 */
#include "batch/batch_command.h"
#include "batch/command_line.h"
#include "batch/field_ranges.h"
#include "batch/model_run.h"
#include "common/whole_number.h"

#include "calibrate/designs.h"
#include "calibrate/plan_design.h"
#include "common/file_io.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>

namespace quilvan::batch {

namespace {

// The checked values. Those that are optional, and an empty out, stay unset until an option fills
// them, which is how CheckOptions tells a missing option from a given one; seed and levels carry
// their defaults here.
struct PlanOptions {
    std::vector<SlotRange> fields;
    std::optional<std::size_t> samples;
    std::optional<PlanMethod> method;
    std::uint64_t seed = 1;
    int levels = 4;
    std::string out;
};

// One option and the function that checks its text and stores the value; take leaves a UsageError
// or the reader's own failure to the caller.
struct PlanOption {
    std::string_view option;
    std::expected<void, Failure> (*take)(PlanOptions&, const std::string&);
};

// The order matters: CheckOptions reaches entry 0 for the fields and entries 1 to 5 by their place
// in its own list, so a new or moved entry must be moved there too.
const std::array<PlanOption, 6> kPlanOptions = {{
    {"--field",
     [](PlanOptions& o, const std::string& value) -> std::expected<void, Failure> {
         // The reader also gets the fields taken so far, so each --field is read in the light of
         // those before it.
         auto field = ReadSlotRange("--field", value, o.fields);
         if (!field)
             return std::unexpected(field.error());
         o.fields.push_back(std::move(*field));
         return {};
     }},
    {"--samples",
     [](PlanOptions& o, const std::string& value) -> std::expected<void, Failure> {
         const auto n = WholeNumber<std::size_t>(value);
         if (!n || *n < 1)
             return UsageError("--samples \"" + value + "\": must be a whole number, 1 or more");
         o.samples = *n;
         return {};
     }},
    {"--method",
     [](PlanOptions& o, const std::string& value) -> std::expected<void, Failure> {
         o.method = PlanMethodNamed(value);
         // An unknown name leaves the method empty, which is the refusal's test.
         if (!o.method)
             return UsageError("--method \"" + value + "\": must be lhs, sobol, grid or morris");
         return {};
     }},
    {"--seed",
     [](PlanOptions& o, const std::string& value) -> std::expected<void, Failure> {
         const auto n = WholeNumber<std::uint64_t>(value);
         if (!n)
             return UsageError("--seed \"" + value + "\": must be a whole number, 0 or more");
         o.seed = *n;
         return {};
     }},
    {"--levels",
     [](PlanOptions& o, const std::string& value) -> std::expected<void, Failure> {
         const auto n = WholeNumber<int>(value);
         // Both 5 (odd) and 0 (below 2) are refused, whichever method is chosen, although the
         // levels are described as a Morris plan's.
         if (!n || *n < 2 || *n % 2 != 0)
             return UsageError("--levels \"" + value + "\": must be an even number, 2 or more");
         o.levels = *n;
         return {};
     }},
    {"--out",
     [](PlanOptions& o, const std::string& value) -> std::expected<void, Failure> {
         if (value.empty())
             return UsageError("--out needs a file name");
         o.out = value;
         return {};
     }},
}};

// The command line as given, before its values are checked.
struct PlanWords {
    std::vector<std::string> fields;
    std::optional<std::string> samples;
    std::optional<std::string> method;
    std::optional<std::string> levels;
    std::optional<std::string> seed;
    std::optional<std::string> out;
};

// Checks the given values first and the missing ones afterwards, so a bad value is reported ahead
// of an absent option.
std::expected<PlanOptions, Failure> CheckOptions(const PlanWords& words)
{
    PlanOptions options;
    for (const std::string& field : words.fields)
        if (auto taken = kPlanOptions[0].take(options, field); !taken)
            return std::unexpected(taken.error());
    // In the order of kPlanOptions after its first entry: values[k] is handed to entry k + 1, so
    // seed, at 2 here, goes to entry 3.
    const std::array<const std::optional<std::string>*, 5> values = {&words.samples, &words.method,
                                                                     &words.seed, &words.levels, &words.out};
    // An option that was not given is skipped, which leaves its default or its empty state in
    // place.
    for (std::size_t k = 0; k < values.size(); ++k)
        if (*values[k])
            if (auto taken = kPlanOptions[k + 1].take(options, **values[k]); !taken)
                return std::unexpected(taken.error());
    if (options.fields.empty())
        return UsageError("give at least one --field FIELD=LOW:HIGH");
    if (!options.samples)
        return UsageError("--samples N is needed");
    if (!options.method)
        return UsageError("--method lhs|sobol|grid|morris is needed");
    if (options.out.empty())
        return UsageError("--out PLAN.csv is needed");
    // "-" has no path to put a design beside, and sensitivity cannot work without the design; the
    // other methods may go to the output stream.
    if (*options.method == PlanMethod::Morris && options.out == "-")
        return UsageError(
            "a Morris plan is written to a file, beside which its design is kept for sensitivity");
    return options;
}

// Writes a plan that sweep runs as it is: a header of the fields' names,
// then one row a run, every value as the data file holds it.
CommandResult Plan(const PlanWords& words, const CommandContext& context)
{
    const auto options = CheckOptions(words);
    if (!options)
        return std::unexpected(options.error());
    PlanRequest request;
    for (const SlotRange& field : options->fields)
        request.fields.push_back(field.range);
    request.method = *options->method;
    request.samples = *options->samples;
    request.seed = options->seed;
    request.levels = options->levels;
    // The request is kept after this call, since its names head the table and DesignText writes
    // the design from it.
    const auto table = MakePlan(request);
    if (!table)
        return UsageError(table.error());

    std::string text;
    // The comma goes before each cell but the first, so no line ends in one. Names pass through
    // CsvCell here, while the values below are joined just as MakePlan gave them.
    for (std::size_t f = 0; f < request.fields.size(); ++f)
        text += (f == 0 ? "" : ",") + CsvCell(request.fields[f].name);
    text += '\n';
    for (const auto& row : table->rows) {
        for (std::size_t f = 0; f < row.size(); ++f)
            text += (f == 0 ? "" : ",") + row[f];
        text += '\n';
    }
    // Warnings go to the error stream, even when quiet, so that a plan sent to the output stream
    // holds nothing but its CSV.
    for (const std::string& note : table->notes)
        context.err << "quilvan-batch: plan: warning: " << note << '\n';
    if (options->out == "-") {
        context.out << text << std::flush;
        return {};
    }
    const std::string designPath = DesignPathOf(options->out);
    // The plan goes first: if it cannot be written, the design already beside it is left alone.
    if (auto written = WriteFileAtomically(options->out, text); !written)
        return std::unexpected(written.error());
    if (auto written = WriteFileAtomically(designPath, DesignText(request)); !written)
        return std::unexpected(written.error());
    // Quiet drops only the summary below; both files are written by now.
    if (context.quiet)
        return {};
    context.err << "quilvan-batch: plan: " << table->rows.size() << " rows";
    // A trajectory is a start and one step a field, so 3 fields and 10 samples read "10
    // trajectories of 4 runs".
    if (request.method == PlanMethod::Morris)
        context.err << " (" << request.samples << " trajectories of " << request.fields.size() + 1
                    << " runs)";
    context.err << " to " << options->out << ", its design to " << designPath << '\n';
    return {};
}

} // namespace

CommandRun DeclarePlan(CLI::App& command)
{
    // Shared with the returned function, so the words outlive this call and are still there when
    // the command runs after parsing.
    auto words = std::make_shared<PlanWords>();
    command.description("write a plan for sweep: a Latin hypercube or Sobol' sequence of N rows, a grid of N "
                        "levels a field, or N Morris trajectories; values at the data file's three decimals, "
                        "the design beside it as PLAN.csv.design");
    Values(command, "--field", "[log:]FIELD=LOW:HIGH", words->fields,
           "a field to vary and its range, as --set spells it; log: spreads the range over its logarithm")
        ->required();
    Value(command, "--samples", "N", words->samples,
          "the rows (lhs, sobol), the levels a field (grid) or the trajectories (morris)")
        ->required();
    Value(command, "--method", "lhs|sobol|grid|morris", words->method,
          "Latin hypercube, Sobol' sequence, full grid or Morris trajectories")
        ->required();
    Value(command, "--levels", "P", words->levels, "the levels of a Morris plan, even (default 4)");
    Value(command, "--seed", "S", words->seed,
          "the random seed (default 1): the same seed gives the same plan");
    Value(command, "--out", "PLAN.csv", words->out,
          "the plan to write (\"-\": standard output, not for a Morris plan)")
        ->required();
    return [words](const CommandContext& context) { return Plan(*words, context); };
}

} // namespace quilvan::batch
