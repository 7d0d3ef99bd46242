#include "batch/sweep_plan.h"
#include "batch/plan_text.h"

#include "common/file_io.h"
#include "common/text.h"
#include "data/data_file.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <thread>

namespace quilvan::batch {

namespace {

// A row's bytes: its number, then for each column the length of its text
// plus one (0 for an empty cell) and the text; every count as 7 bits a byte.
void PutCount(std::vector<char>& out, std::size_t n)
{
    for (; n >= 0x80; n >>= 7)
        out.push_back(static_cast<char>(0x80 | (n & 0x7F)));
    out.push_back(static_cast<char>(n));
}

std::size_t TakeCount(const char*& at)
{
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        n |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80)
            return n;
    }
}

std::string Count(std::size_t n, const char* thing)
{
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

} // namespace

template <class Each> void Plan::ForEachCell(std::size_t k, int& number, Each each) const
{
    const char* at = m_rows[k];
    number = static_cast<int>(TakeCount(at));
    for (std::size_t c = 0; c < m_slots.size(); ++c) {
        const std::size_t length = TakeCount(at);
        if (length == 0) {
            each(c, std::string_view(), true);
            continue;
        }
        each(c, std::string_view(at, length - 1), false);
        at += length - 1;
    }
}

int Plan::Number(std::size_t k) const
{
    const char* at = m_rows[k];
    return static_cast<int>(TakeCount(at));
}

PlanRow Plan::Row(std::size_t k) const
{
    PlanRow row;
    ForEachCell(k, row.number, [&](std::size_t c, std::string_view text, bool empty) {
        if (!empty)
            row.overrides.push_back(Override{m_slots[c], std::string(text)});
    });
    row.prefix = Prefix(k);
    return row;
}

std::string Plan::Prefix(std::size_t k) const
{
    std::string prefix;
    int number = 0;
    ForEachCell(k, number, [&](std::size_t c, std::string_view text, bool empty) {
        // The row's values are what the run reads: an empty cell the data
        // file's, never the engine's default for a missing one.
        prefix += empty ? m_baseCells[c] : CsvCell(text);
        prefix += ',';
    });
    return std::to_string(number) + "," + prefix;
}

std::size_t Plan::FindRow(int number) const
{
    std::size_t first = 0;
    for (std::size_t count = m_rows.size(); count > 0;) {
        const std::size_t half = count / 2;
        if (Number(first + half) < number) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

std::expected<Plan, Error> ReadPlan(const std::string& path, const InputDataSet& base, PlanShare share,
                                    int threads)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    // A spreadsheet may begin its CSV with a byte order mark.
    const std::string_view text = SkipByteOrderMark(*bytes);
    const auto problemAt = [&](std::size_t line, const std::string& problem) {
        return Error{path, static_cast<int>(line + 1), problem};
    };
    const auto refuse = [&](std::size_t line, const std::string& problem) {
        return std::unexpected(problemAt(line, problem));
    };

    // The first line with values names the fields; blank lines before it
    // are skipped as everywhere else.
    LineCursor cursor(text);
    std::string_view header;
    std::size_t headerLine = 0;
    for (bool found = false; !found;) {
        if (!cursor.Next(header))
            return std::unexpected(Error{path, 0,
                                         "names no fields: its first line with values must name them, e.g. "
                                         "Slope,SatConductivity[2]"});
        found = !HoldsNoValue(header);
        headerLine += found ? 0 : 1;
    }
    const std::string_view body = text.substr(cursor.Position());

    Plan plan;
    std::vector<std::string> names;
    PlanCells(header, names);
    for (std::size_t c = 0; c < names.size(); ++c) {
        if (names[c].empty())
            return refuse(headerLine, "column " + std::to_string(c + 1) + " names no field");
        auto slot = SlotOfName(names[c]);
        // A spreadsheet set to a decimal comma separates its columns by ";".
        if (!slot && names[c].find_first_of(";\t") != std::string::npos)
            return refuse(headerLine, slot.error() + " (a plan's columns are separated by commas)");
        if (!slot)
            return refuse(headerLine, slot.error());
        for (const FieldSlot& earlier : plan.m_slots)
            if (earlier.field == slot->field && earlier.value == slot->value && earlier.layer == slot->layer)
                return refuse(headerLine, SlotName(*slot) + " is named twice");
        plan.m_slots.push_back(*slot);
        plan.m_columns.push_back(SlotName(*slot));
        plan.m_baseCells.push_back(CsvCell(SlotText(base, *slot)));
    }
    const std::vector<FieldSlot>& slots = plan.m_slots;
    // A row may set the layer count, and its layer columns are checked
    // against that.
    const auto layerCount = std::ranges::find(slots, &FieldNamed("SoilLayerCount"), &FieldSlot::field);
    const auto layerCountColumn = static_cast<std::size_t>(layerCount - slots.begin());

    // The rows are checked in parts on the sweep's threads (10,000 rows took
    // one 24 ms, a thirtieth of the sweep they start), each part a run of
    // whole lines, to its first refusal: first each counts its lines and
    // rows, so that the next knows its first line's and row's numbers.
    struct Part {
        std::string_view text;
        std::size_t lines = 0;
        std::size_t rows = 0;
        std::size_t firstLine = 0;
        std::size_t firstNumber = 1;
        std::vector<char> buffer;
        std::vector<std::size_t> starts; // of this shard's rows in buffer
        std::optional<Error> refusal;
        std::exception_ptr thrown; // no memory: thrown again once every part has ended
    };
    constexpr std::size_t kBytesAPart = std::size_t{1} << 16;
    const std::size_t partCount =
        std::clamp<std::size_t>(body.size() / kBytesAPart, 1, static_cast<std::size_t>(std::max(threads, 1)));
    std::vector<Part> parts(partCount);
    for (std::size_t p = 0, start = 0; p < partCount; ++p) {
        const std::size_t end = p + 1 == partCount
                                    ? body.size()
                                    : std::max(start, NextLineStart(body, body.size() * (p + 1) / partCount));
        parts[p].text = body.substr(start, end - start);
        start = end;
    }
    const auto onThreads = [&](auto work) {
        std::vector<std::jthread> workers;
        for (std::size_t p = 0; p < partCount; ++p)
            workers.emplace_back([&, p] {
                try {
                    work(parts[p], p);
                } catch (...) {
                    parts[p].thrown = std::current_exception();
                }
            });
    };
    const auto rethrow = [&] {
        for (const Part& part : parts)
            if (part.thrown)
                std::rethrow_exception(part.thrown);
    };

    onThreads([](Part& part, std::size_t) {
        LineCursor lines(part.text);
        for (std::string_view line; lines.Next(line);) {
            ++part.lines;
            part.rows += HoldsNoValue(line) ? 0 : 1;
        }
    });
    rethrow();
    for (std::size_t p = 0, line = headerLine + 1, number = 1; p < partCount; ++p) {
        parts[p].firstLine = line;
        parts[p].firstNumber = number;
        line += parts[p].lines;
        number += parts[p].rows;
    }

    // The parts after the first refused need not go on.
    std::atomic<std::size_t> firstRefused{partCount};
    onThreads([&](Part& part, std::size_t p) {
        InputDataSet counted;
        std::vector<std::string> cells;
        std::vector<std::string> texts(slots.size());
        LineCursor lines(part.text);
        part.buffer.reserve(part.text.size() / static_cast<std::size_t>(share.shardCount) + 64);
        std::size_t k = part.firstLine;
        std::size_t number = part.firstNumber;
        const auto refusePart = [&](Error error) {
            part.refusal = std::move(error);
            for (std::size_t earlier = firstRefused;
                 p < earlier && !firstRefused.compare_exchange_weak(earlier, p);)
                ;
        };
        for (std::string_view line; lines.Next(line); ++k) {
            if (HoldsNoValue(line))
                continue;
            if (firstRefused < p)
                return;
            PlanCells(line, cells);
            if (cells.size() != slots.size()) {
                refusePart(problemAt(k, "holds " + Count(cells.size(), "value") + " for " +
                                            Count(slots.size(), "field")));
                return;
            }
            const auto refuseCell = [&](const std::string& problem) {
                refusePart(problemAt(k, "row " + std::to_string(number) + ", column " + problem));
            };
            counted.SoilLayerCount = base.SoilLayerCount;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                texts[c].clear();
                if (cells[c].empty())
                    continue;
                auto checked = SlotValue(slots[c], cells[c]);
                if (!checked) {
                    refuseCell(checked.error());
                    return;
                }
                // What the data file reader stores is what it reads back
                // the same, so the run takes the checked text.
                texts[c] = std::move(*checked);
                if (c == layerCountColumn)
                    counted.SoilLayerCount = texts[c];
            }
            for (std::size_t c = 0; c < cells.size(); ++c)
                if (!cells[c].empty())
                    if (auto problem = LayerProblem(Override{slots[c], texts[c]}, LayerBlockCount(counted))) {
                        refuseCell(*problem);
                        return;
                    }
            if (static_cast<int>(number % static_cast<std::size_t>(share.shardCount)) == share.shard) {
                part.starts.push_back(part.buffer.size());
                PutCount(part.buffer, number);
                for (std::size_t c = 0; c < cells.size(); ++c) {
                    PutCount(part.buffer, cells[c].empty() ? 0 : texts[c].size() + 1);
                    if (!cells[c].empty())
                        part.buffer.insert(part.buffer.end(), texts[c].begin(), texts[c].end());
                }
            }
            ++number;
        }
    });
    rethrow();
    // The parts are in line order, so the first refusal is the plan's first.
    for (Part& part : parts)
        if (part.refusal)
            return std::unexpected(*part.refusal);
    std::size_t rowCount = 0;
    for (const Part& part : parts)
        rowCount += part.starts.size();
    plan.m_rows.reserve(rowCount);
    for (Part& part : parts) {
        if (part.buffer.capacity() > part.buffer.size() + part.buffer.size() / 4)
            part.buffer.shrink_to_fit();
        for (const std::size_t start : part.starts)
            plan.m_rows.push_back(part.buffer.data() + start);
        // A vector keeps its elements where they are when it is moved.
        plan.m_buffers.push_back(std::move(part.buffer));
    }
    return plan;
}

} // namespace quilvan::batch
