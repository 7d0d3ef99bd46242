#include "batch/sweep_plan.h"

#include "common/file_io.h"
#include "common/text.h"
#include "data/data_file.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

namespace quilvan::batch {

namespace {

// The cells of a line of the plan, each without its blanks, as a
// spreadsheet writes them: a cell in quotes may hold commas, and "" stands
// for a quote. A quote that does not close the cell leaves it as it stands.
std::vector<std::string> PlanCells(std::string_view line)
{
    std::vector<std::string> cells;
    for (std::size_t start = 0;;) {
        const std::size_t first = std::min(line.find_first_not_of(' ', start), line.size());
        if (first < line.size() && line[first] == '"') {
            std::string text;
            std::size_t k = first + 1;
            for (; k < line.size(); ++k) {
                if (line[k] == '"' && (k + 1 >= line.size() || line[k + 1] != '"'))
                    break;
                text += line[k];
                if (line[k] == '"')
                    ++k;
            }
            const std::size_t after = k < line.size()
                                          ? std::min(line.find_first_not_of(' ', k + 1), line.size())
                                          : std::string_view::npos;
            if (after == line.size() || (after < line.size() && line[after] == ',')) {
                cells.push_back(std::move(text));
                if (after == line.size())
                    return cells;
                start = after + 1;
                continue;
            }
        }
        const auto comma = line.find(',', start);
        cells.emplace_back(TrimBlanks(line.substr(start, comma - start)));
        if (comma == std::string_view::npos)
            return cells;
        start = comma + 1;
    }
}

// A line that holds no value: a blank line, or a row of empty cells as a
// spreadsheet exports the rows below its table (",,").
bool HoldsNoValue(std::string_view line)
{
    if (line.find_first_not_of(" ,\"") != std::string_view::npos)
        return false;
    return std::ranges::all_of(PlanCells(line), &std::string::empty);
}

} // namespace

std::expected<Plan, Error> ReadPlan(const std::string& path, const InputDataSet& base, PlanShare share,
                                    int threads)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    std::vector<std::string_view> lines;
    // A spreadsheet may begin its CSV with a byte order mark.
    const std::size_t bom = bytes->starts_with("\xEF\xBB\xBF") ? 3 : 0;
    for (std::size_t start = bom; start < bytes->size();) {
        auto end = bytes->find('\n', start);
        if (end == std::string::npos)
            end = bytes->size();
        std::string_view line(bytes->data() + start, end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    const auto problemAt = [&](std::size_t line, const std::string& problem) {
        return Error{path, static_cast<int>(line + 1), problem};
    };
    const auto refuse = [&](std::size_t line, const std::string& problem) {
        return std::unexpected(problemAt(line, problem));
    };
    if (lines.empty() || TrimBlanks(lines[0]).empty())
        return refuse(0, "the first line must name the fields, e.g. Slope,SatConductivity[2]");

    Plan plan;
    std::vector<FieldSlot> slots;
    const auto names = PlanCells(lines[0]);
    for (std::size_t c = 0; c < names.size(); ++c) {
        if (names[c].empty())
            return refuse(0, "column " + std::to_string(c + 1) + " names no field");
        auto slot = SlotOfName(names[c]);
        // A spreadsheet set to a decimal comma separates its columns by ";".
        if (!slot && names[c].find_first_of(";\t") != std::string::npos)
            return refuse(0, slot.error() + " (a plan's columns are separated by commas)");
        if (!slot)
            return refuse(0, slot.error());
        for (const FieldSlot& earlier : slots)
            if (earlier.field == slot->field && earlier.value == slot->value && earlier.layer == slot->layer)
                return refuse(0, SlotName(*slot) + " is named twice");
        slots.push_back(*slot);
        plan.columns.push_back(SlotName(*slot));
    }
    // A row may set the layer count, and its layer columns are checked
    // against that.
    const auto layerCount = std::ranges::find(slots, &FieldNamed("SoilLayerCount"), &FieldSlot::field);
    const auto layerCountColumn = static_cast<std::size_t>(layerCount - slots.begin());
    // The rows' numbers skip lines without values; then the rows are checked
    // in parts on the sweep's threads (10,000 rows took one 24 ms, a
    // thirtieth of the sweep they start), each part to its first refusal.
    struct Numbered {
        std::size_t line;
        int number;
    };
    std::vector<Numbered> numbered;
    for (std::size_t k = 1; k < lines.size(); ++k)
        if (!HoldsNoValue(lines[k]))
            numbered.push_back({k, static_cast<int>(numbered.size()) + 1});
    struct Part {
        std::vector<PlanRow> rows;
        std::optional<Error> refusal;
        std::exception_ptr thrown; // no memory: thrown again once every part has ended
    };
    const auto check = [&](std::size_t from, std::size_t to, Part& part) {
        InputDataSet counted;
        for (std::size_t n = from; n < to; ++n) {
            const auto [k, number] = numbered[n];
            const auto cells = PlanCells(lines[k]);
            if (cells.size() != slots.size()) {
                part.refusal = problemAt(k, "holds " + std::to_string(cells.size()) + " values for " +
                                                std::to_string(slots.size()) + " fields");
                return;
            }
            const auto refuseCell = [&](const std::string& problem) {
                part.refusal = problemAt(k, "row " + std::to_string(number) + ", column " + problem);
            };
            PlanRow row{number, {}, std::to_string(number) + ","};
            counted.SoilLayerCount = base.SoilLayerCount;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                // The row's values are what the run reads: an empty cell the
                // data file's, never the engine's default for a missing one.
                if (cells[c].empty()) {
                    row.prefix += CsvCell(SlotText(base, slots[c])) + ",";
                    continue;
                }
                auto text = SlotValue(slots[c], cells[c]);
                if (!text) {
                    refuseCell(text.error());
                    return;
                }
                row.prefix += CsvCell(*text) + ",";
                if (c == layerCountColumn)
                    counted.SoilLayerCount = *text;
                row.overrides.push_back(Override{slots[c], cells[c]});
            }
            for (const Override& o : row.overrides)
                if (auto problem = LayerProblem(o, LayerBlockCount(counted))) {
                    refuseCell(*problem);
                    return;
                }
            if (number % share.shardCount == share.shard)
                part.rows.push_back(std::move(row));
        }
    };
    constexpr std::size_t kRowsAPart = 500;
    const std::size_t partCount =
        std::clamp<std::size_t>(numbered.size() / kRowsAPart, 1, static_cast<std::size_t>(threads));
    std::vector<Part> parts(partCount);
    const auto checkPart = [&](std::size_t p) {
        try {
            check(numbered.size() * p / partCount, numbered.size() * (p + 1) / partCount, parts[p]);
        } catch (...) {
            parts[p].thrown = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> checkers;
        for (std::size_t p = 0; p < partCount; ++p)
            checkers.emplace_back(checkPart, p);
    }
    for (const Part& part : parts)
        if (part.thrown)
            std::rethrow_exception(part.thrown);
    // The parts are in line order, so the first refusal is the plan's first.
    for (Part& part : parts) {
        if (part.refusal)
            return std::unexpected(*part.refusal);
        std::ranges::move(part.rows, std::back_inserter(plan.rows));
    }
    return plan;
}

} // namespace quilvan::batch
