/*
 * Works out Morris effects from a plan, its design and the results of its sweep. CheckOptions
 * settles the options, ReadPlanValues turns the plan into numbers checked against the design, and
 * ReadOutputs gives one optional output a run, in the order of the plan's rows. Sensitivity passes
 * all of that to MorrisEffects, ranks the fields by mu*, and then writes a table, the bar charts
 * where pictures are available, and a ranked list. The row index ties these steps together, so
 * plan and outputs must keep the same length and order.
 */
#include "batch/batch_command.h"
#include "batch/chart_pictures.h"
#include "batch/command_line.h"
#include "batch/model_run.h"
#include "common/whole_number.h"

#include "calibrate/morris.h"
#include "calibrate/plan_design.h"
#include "common/file_io.h"
#include "common/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <string_view>

namespace quilvan::batch {

namespace {

// The checked values. No year means the mean over all years; the column, the output and the chart
// are not empty once CheckOptions has passed.
struct SensitivityOptions {
    std::string plan;
    std::string results;
    std::string column;
    std::optional<int> year;
    int block = 13; // the year's total
    std::string out;
    std::string chart;
};

// The number that the whole text spells, or none: "1.5cm" is refused for its rest, and "inf" and
// "nan" because they are not finite.
std::optional<double> FiniteNumber(std::string_view text)
{
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A CSV line's cells, a quoted cell's quotes taken off (a doubled quote is one).
std::vector<std::string> CsvCells(std::string_view line)
{
    // Starts with one cell, so an empty line gives one empty cell and each comma outside quotes
    // opens the next. The line a,"b,""c""" gives a and b,"c".
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (quoted) {
            // The doubled quote has to be tried before the closing one, or the first of the pair
            // would end the quoted part.
            if (c == '"' && k + 1 < line.size() && line[k + 1] == '"') {
                cells.back() += '"';
                ++k;
            } else if (c == '"') {
                quoted = false;
            } else {
                cells.back() += c;
            }
        } else if (c == '"') {
            // A quote may open anywhere in a cell, not just at its start: a"b"c gives abc.
            quoted = true;
        } else if (c == ',') {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    // The trim comes after the quotes are gone, so blanks at the edges of a quoted cell are taken
    // off as well.
    for (std::string& cell : cells)
        cell = std::string(TrimBlanks(cell));
    return cells;
}

// The command line as given, before its values are checked.
struct SensitivityWords {
    std::string plan;
    std::string results;
    std::optional<std::string> column;
    std::optional<std::string> year;
    std::optional<std::string> block;
    std::optional<std::string> out;
    std::optional<std::string> chart;
};

// Checks the values in a fixed order and returns the first problem. Whether the files exist and
// fit one another is left to Sensitivity.
std::expected<SensitivityOptions, Failure> CheckOptions(const SensitivityWords& words)
{
    SensitivityOptions options;
    options.plan = words.plan;
    options.results = words.results;
    options.column = words.column.value_or("");
    options.out = words.out.value_or("");
    options.chart = words.chart.value_or("");
    if (words.year) {
        // An empty result here means the text was no number, which is refused at once; a year left
        // out never gets this far and stays empty.
        options.year = WholeNumber<int>(*words.year);
        if (!options.year || *options.year < 1)
            return UsageError("--year \"" + *words.year + "\": must be a year of the run, 1 or more");
    }
    if (words.block) {
        const auto block = WholeNumber<int>(*words.block);
        if (!block || *block < 1 || *block > 13)
            return UsageError("--block \"" + *words.block +
                              "\": must be 1 to 12 (a calendar month) or 13 (the year)");
        options.block = *block;
    }
    if (options.column.empty())
        return UsageError("--output-column NAME is needed, a column of RESULTS.csv such as drainage_cm");
    // "-" is refused too, as the default chart name is made from this one.
    if (options.out.empty() || options.out == "-")
        return UsageError("--out MORRIS.csv is needed (the chart goes beside it)");
    // effects.csv gives effects.svg. Only a lower-case .csv is taken off, so effects.txt gives
    // effects.txt.svg.
    if (options.chart.empty())
        options.chart =
            (options.out.ends_with(".csv") ? options.out.substr(0, options.out.size() - 4) : options.out) +
            ".svg";
    return options;
}

// The plan's rows as numbers, its header checked against the design.
std::expected<std::vector<std::vector<double>>, Error> ReadPlanValues(const std::string& path,
                                                                      const PlanRequest& design)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    std::vector<std::vector<double>> rows;
    // The header is the first line that is not blank, wherever it stands.
    bool header = true;
    const auto lines = SplitLines(SkipByteOrderMark(*bytes));
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (TrimBlanks(lines[k]).empty())
            continue;
        // Blank lines are skipped but still counted in k, so a refusal names the line as an editor
        // shows it.
        const auto cells = CsvCells(lines[k]);
        const auto refuse = [&](const std::string& problem) {
            return std::unexpected(Error{path, static_cast<int>(k) + 1, problem});
        };
        if (header) {
            header = false;
            std::vector<std::string> names;
            for (const FieldRange& range : design.fields)
                names.push_back(range.name);
            // The names must be the same, in the same order and the same case, because from here
            // on column c of the plan is taken for field c of the design.
            if (cells != names)
                return refuse("the fields are not those of its design " + DesignPathOf(path));
            continue;
        }
        if (cells.size() != design.fields.size())
            return refuse("holds " + std::to_string(cells.size()) + " values for " +
                          std::to_string(design.fields.size()) + " fields");
        std::vector<double> row;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const auto value = FiniteNumber(cells[c]);
            // A field ranged over its logarithm needs values above 0, as neither 0 nor a negative
            // value has a logarithm.
            if (!value || (design.fields[c].log && *value <= 0))
                return refuse(design.fields[c].name + ": \"" + cells[c] + "\" is no value of its range");
            row.push_back(*value);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Each run's output: the column's value in the block (the mean over the
// years, or year K's), none for a run without a line.
std::expected<std::vector<std::optional<double>>, Error>
ReadOutputs(const SensitivityOptions& options, const PlanRequest& design,
            const std::vector<std::vector<double>>& plan)
{
    const auto bytes = ReadWholeFile(options.results);
    if (!bytes)
        return std::unexpected(bytes.error());
    const auto lines = SplitLines(SkipByteOrderMark(*bytes));
    const auto refuse = [&](std::size_t k, const std::string& problem) {
        return std::unexpected(Error{options.results, static_cast<int>(k) + 1, problem});
    };
    if (lines.empty())
        return refuse(0, "is empty: expected the results.csv of a sweep");
    const auto header = CsvCells(lines[0]);
    // Finds a column by name whatever its case, the first one if several match, so the columns may
    // stand in any order.
    const auto columnOf = [&](std::string_view name) -> std::optional<std::size_t> {
        for (std::size_t c = 0; c < header.size(); ++c)
            if (AsciiLower(header[c]) == AsciiLower(name))
                return c;
        return std::nullopt;
    };
    const auto row = columnOf("row"), year = columnOf("year"), period = columnOf("period"),
               month = columnOf("month"), label = columnOf("label");
    if (!row || !year || !period || !month || !label)
        return refuse(0, "has no row, year, period, month and label columns: expected the results.csv of a "
                         "sweep in its wide form");
    // A quantity by its column name, with or without its unit: drainage or drainage_cm.
    auto output = columnOf(options.column);
    // The name as given wins; the one with the unit is tried only when that is not there.
    if (!output)
        output = columnOf(options.column + "_cm");
    if (!output) {
        std::string known;
        // Lists the columns after label, without the version column, so the message offers names
        // that can be asked for.
        for (std::size_t c = *label + 1; c < header.size(); ++c)
            if (header[c] != "quilvan_version")
                known += (known.empty() ? "" : ", ") + header[c];
        return refuse(0, "has no column \"" + options.column + "\"; its outputs are " + known);
    }
    // Where each of the design's fields stands in the results, in the design's order, to match the
    // plan's columns.
    std::vector<std::size_t> fieldColumns;
    for (const FieldRange& range : design.fields) {
        const auto c = columnOf(range.name);
        if (!c)
            return refuse(0,
                          "has no column " + range.name + ": these are not the results of " + options.plan);
        fieldColumns.push_back(*c);
    }
    // Both are indexed by the plan's row from 0. The count tells a run without a line from one
    // whose outputs add up to 0.
    std::vector<double> sums(plan.size(), 0);
    std::vector<int> counts(plan.size(), 0);
    for (std::size_t k = 1; k < lines.size(); ++k) {
        if (TrimBlanks(lines[k]).empty())
            continue;
        const auto cells = CsvCells(lines[k]);
        if (cells.size() != header.size())
            return refuse(k, "holds " + std::to_string(cells.size()) + " cells for " +
                                 std::to_string(header.size()) + " columns");
        // The results count rows from 1, so in a plan of 40 rows 1 to 40 pass and row 40 becomes
        // index 39. Blank lines of the plan have no number here, as ReadPlanValues dropped them.
        const auto number = WholeNumber<int>(cells[*row]);
        if (!number || *number < 1 || static_cast<std::size_t>(*number) > plan.size())
            return refuse(k, "row \"" + cells[*row] + "\" is no row of " + options.plan + " (" +
                                 std::to_string(plan.size()) + " rows)");
        const auto r = static_cast<std::size_t>(*number - 1);
        // Done for each line before the block and the year are looked at, so a mismatch is found
        // even on a line that would not be used. Both sides are parsed the same way, so they can
        // be compared exactly: 1.5 and 1.50 are equal.
        for (std::size_t f = 0; f < fieldColumns.size(); ++f) {
            const auto value = FiniteNumber(cells[fieldColumns[f]]);
            if (!value || *value != plan[r][f])
                return refuse(k, "row " + cells[*row] + " ran " + design.fields[f].name + " = " +
                                     cells[fieldColumns[f]] +
                                     ", not the plan's value: these are not the "
                                     "results of " +
                                     options.plan);
        }
        // Block 13 takes the lines whose period is "year". Block 7 takes those whose period is
        // "month" and whose month is 7, so yearly totals never mix with months.
        const bool wanted = options.block == 13 ? cells[*period] == "year"
                                                : cells[*period] == "month" &&
                                                      WholeNumber<int>(cells[*month]) == options.block;
        if (!wanted || (options.year && WholeNumber<int>(cells[*year]) != options.year))
            continue;
        // Only the lines that count need a number in the output column; others were passed over
        // above.
        const auto value = FiniteNumber(cells[*output]);
        if (!value)
            return refuse(k, options.column + " \"" + cells[*output] + "\" is not a number");
        sums[r] += *value;
        ++counts[r];
    }
    // The mean of the lines that counted: yearly values of 10 and 14 give 12. A run with none
    // stays empty rather than 0, which would pass for a real output.
    std::vector<std::optional<double>> outputs(plan.size());
    for (std::size_t r = 0; r < plan.size(); ++r)
        if (counts[r] > 0)
            outputs[r] = sums[r] / counts[r];
    return outputs;
}

std::string Shortest(double value)
{
    std::string text;
    AppendShortest(text, value);
    return text;
}

// Morris's mu* and sigma per field, from a Morris plan and what the sweep
// of it gave.
CommandResult Sensitivity(const SensitivityWords& words, const CommandContext& context)
{
    // The order of the steps is the order in which problems are reported: options, clashing file
    // names, the design, the plan, the results, and then the effects. Nothing is written until all
    // of these have passed.
    const auto options = CheckOptions(words);
    if (!options)
        return std::unexpected(options.error());
    // One chart name stands for two files, so both the svg and the png are checked against the
    // other names below.
    const ChartPaths chart = ChartPathsOf(options->chart);
    if (IsSameFile(options->out, chart.svg) || IsSameFile(options->out, chart.png))
        return UsageError("--out and --chart name one file");
    // Three outputs against three inputs, nine pairs in all, before a file is read: writing over
    // the plan, its design or the results would destroy what the effects come from.
    for (const std::string& output : {options->out, chart.svg, chart.png})
        for (const std::string& input : {options->plan, options->results, DesignPathOf(options->plan)})
            if (auto distinct = RefuseSameFile(input, output); !distinct)
                return std::unexpected(distinct.error());
    const std::string designPath = DesignPathOf(options->plan);
    // The reader's own problem is kept and extended, since a design that is not there usually
    // means the plan was moved without it.
    const auto designText = ReadWholeFile(designPath);
    if (!designText)
        return std::unexpected(
            Error{designPath, 0,
                  designText.error().problem +
                      " (plan writes it beside the plan; sensitivity needs it for the ranges)"});
    const auto design = ParseDesign(*designText, designPath);
    if (!design)
        return std::unexpected(design.error());
    // The other methods do not lay out their runs as trajectories of one step a field, which the
    // effects are taken from.
    if (design->method != PlanMethod::Morris)
        return std::unexpected(Error{designPath, 0,
                                     "the plan was made with --method " +
                                         std::string(PlanMethodName(design->method)) +
                                         "; sensitivity takes a plan made with --method morris"});
    const auto plan = ReadPlanValues(options->plan, *design);
    if (!plan)
        return std::unexpected(plan.error());
    const auto outputs = ReadOutputs(*options, *design, *plan);
    if (!outputs)
        return std::unexpected(outputs.error());
    // Gets the empty outputs as they are and counts what it had to leave out, which the warnings
    // below report.
    const auto result = MorrisEffects(design->fields, *plan, *outputs);
    if (!result)
        return std::unexpected(Error{options->plan, 0, result.error()});
    // Counts the runs without an output, whatever the cause. If that is all of them there is
    // nothing to rank, and the message names the column, year and block asked for, one of which
    // may be the reason.
    const std::size_t failed =
        static_cast<std::size_t>(std::ranges::count_if(*outputs, [](const auto& o) { return !o; }));
    if (failed == outputs->size())
        return std::unexpected(
            Error{options->results, 0,
                  "holds no result of " + options->column +
                      (options->year ? " for year " + std::to_string(*options->year) : std::string()) +
                      (options->block == 13 ? ", the year" : ", month " + std::to_string(options->block)) +
                      " for any run of the plan"});
    // Some missing runs are only a warning, as the steps between the other runs can still be used.
    if (failed > 0)
        context.err << "quilvan-batch: sensitivity: warning: " << failed << " of " << outputs->size()
                    << " runs have no result (failed or not in " << options->results << "); the "
                    << result->missingRuns << " steps they stand in are left out\n";
    if (result->vanishedSteps > 0)
        context.err << "quilvan-batch: sensitivity: warning: " << result->vanishedSteps
                    << " steps moved no field at the plan's three decimals and are left out\n";

    // A field none of whose steps could be taken has no mu* at all, which
    // is not a mu* of 0: it is left out of the ranking, and said so.
    std::vector<std::size_t> order;
    for (std::size_t f = 0; f < result->fields.size(); ++f) {
        if (result->fields[f].effects > 0)
            order.push_back(f);
        else
            context.err << "quilvan-batch: sensitivity: warning: " << result->fields[f].field
                        << ": no step of it has results on both sides, so it has no mu*\n";
    }
    // The test for an empty order is needed because all_of is true of nothing, and would then
    // claim that every mu* is 0.
    if (!order.empty() &&
        std::ranges::all_of(order, [&](std::size_t f) { return result->fields[f].muStar == 0; }))
        context.err << "quilvan-batch: sensitivity: warning: no field moves " << options->column
                    << " at all: every mu* is 0 (is it the output you meant?)\n";
    // Largest mu* first. The sort is stable, so fields with equal mu* keep the design's order and
    // the ranks are the same from run to run.
    std::ranges::stable_sort(order, std::greater<>(),
                             [&](std::size_t f) { return result->fields[f].muStar; });
    // The order turned round, so a rank can be found by field. With mu* of 2, 5 and 3 the order is
    // 1, 2, 0 and the ranks are 3, 1, 2. A rank of 0 marks a field left out.
    std::vector<std::size_t> rank(result->fields.size(), 0);
    for (std::size_t k = 0; k < order.size(); ++k)
        rank[order[k]] = k + 1;
    // A spread needs two effects or more. With fewer the cell stays empty, so it is not read as a
    // sigma of 0.
    const auto sigmaText = [&](const FieldEffects& e) {
        return e.effects > 1 ? Shortest(e.sigma) : std::string();
    };
    std::string table = "field,mu_star,mu,sigma,effects,rank\n";
    // The table keeps the design's order and gives the rank as a column; the printed list and the
    // bars go by rank instead.
    for (std::size_t f = 0; f < result->fields.size(); ++f) {
        const FieldEffects& e = result->fields[f];
        table += CsvCell(e.field);
        // The two commas stand for an empty mu_star and an empty mu, so a field without effects
        // still has all six cells, as in "name,,,,0,".
        table += e.effects > 0 ? "," + Shortest(e.muStar) + "," + Shortest(e.mu) : std::string(",,");
        table += "," + sigmaText(e) + "," + std::to_string(e.effects) + "," +
                 (rank[f] > 0 ? std::to_string(rank[f]) : std::string()) + "\n";
    }
    std::vector<Bar> bars;
    for (const std::size_t f : order)
        bars.push_back({result->fields[f].field, result->fields[f].muStar});
    // Fields without a mu* come last with a bar of 0 and a label that says why, so they are not
    // missed in the chart.
    for (std::size_t f = 0; f < result->fields.size(); ++f)
        if (rank[f] == 0)
            bars.push_back({result->fields[f].field + " (no result)", 0});
    // Builds the chart's wording, such as "the yearly drainage_cm, mean of the years" or
    // "drainage_cm in month 7 of year 3".
    const std::string what =
        (options->block == 13 ? "the yearly " + options->column
                              : options->column + " in month " + std::to_string(options->block)) +
        (options->year ? " of year " + std::to_string(*options->year) : ", mean of the years");
    // Written before the charts, so the numbers are kept even if a picture cannot be written.
    if (auto written = WriteFileAtomically(options->out, table); !written)
        return std::unexpected(written.error());
    // Without pictures the command still succeeds with its table, and only a note says so. The
    // escapes in the titles below are the UTF-8 bytes of the Greek letter mu.
    if (!kHavePictures) {
        if (!context.quiet)
            context.err << "quilvan-batch: sensitivity: note: " << kNoPicturesNote << '\n';
    } else if (auto written = WriteBarPictures(
                   "Morris \xCE\xBC* of " + what + " (" + std::to_string(design->samples) + " trajectories)",
                   "\xCE\xBC*: mean |change of " + options->column + "| over a field's range", bars,
                   chart.png, chart.svg);
               !written)
        return std::unexpected(written.error());
    // The ranked fields only; those left out were named in a warning. This is the command's
    // result, so quiet does not drop it, and "-" stands for a sigma that cannot be given.
    for (const std::size_t f : order) {
        const std::string sigma = sigmaText(result->fields[f]);
        context.out << rank[f] << ". " << result->fields[f].field << ": mu* "
                    << Shortest(result->fields[f].muStar) << ", sigma " << (sigma.empty() ? "-" : sigma)
                    << '\n';
    }
    return {};
}

} // namespace

CommandRun DeclareSensitivity(CLI::App& command)
{
    // Captured by the returned function, which keeps the words alive from parsing until the
    // command runs.
    auto words = std::make_shared<SensitivityWords>();
    command.description("Morris elementary effects of a Morris plan from its sweep's results.csv: mu*, mu "
                        "and sigma per field of one output column to MORRIS.csv, and a bar chart of mu*");
    Argument(command, "PLAN.csv", words->plan, "the Morris plan, its design beside it as PLAN.csv.design");
    Argument(command, "RESULTS.csv", words->results, "the results.csv of the sweep of PLAN.csv");
    // Marked as required here, yet CheckOptions still has to test for an empty text, which counts
    // as given.
    Value(command, "--output-column", "NAME", words->column,
          "the column of RESULTS.csv whose effects are measured, such as drainage_cm")
        ->required();
    Value(command, "--year", "K", words->year, "year K of the run only (default: the mean over the years)");
    Value(command, "--block", "B", words->block, "1 to 12, a calendar month, or 13, the year (default)");
    Value(command, "--out", "MORRIS.csv", words->out, "the effects to write")->required();
    Value(command, "--chart", "FILE.svg", words->chart,
          "the bar chart of mu* as FILE.svg and FILE.png, whichever of the two is named (default: "
          "MORRIS.svg and MORRIS.png)");
    return [words](const CommandContext& context) { return Sensitivity(*words, context); };
}

} // namespace quilvan::batch
