#include "batch/sweep_plan.h"
#include "batch/plan_text.h"

#include "common/text.h"
#include "data/data_file.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <stdexcept>
#include <thread>

namespace quilvan::batch {

namespace {

// The window of the plan each thread checks at a time, and read for the
// runs: a few hundred kB holds thousands of rows and keeps the system calls few.
constexpr std::size_t kBytesAThread = std::size_t{1} << 18;
constexpr std::size_t kBytesARead = std::size_t{1} << 20;
// A part below this is not worth a thread.
constexpr std::size_t kLeastPart = std::size_t{1} << 16;
// How far ahead of the row read last Plan::ReadRow reads on rather than seek.
constexpr std::size_t kReadOn = 4096;

std::string Count(std::size_t n, const char* thing)
{
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

} // namespace

std::expected<bool, Error> PlanRows::Next(PlanLine& row)
{
    for (;;) {
        if (m_at >= m_window.size()) {
            auto window = m_file.Next(kBytesARead);
            if (!window)
                return std::unexpected(window.error());
            m_window = *window;
            m_at = 0;
            if (m_window.empty())
                return false;
        }
        LineCursor lines(m_window.substr(m_at));
        std::string_view line;
        lines.Next(line);
        m_at += lines.Position();
        const std::size_t lineNumber = m_line++;
        if (HoldsNoValue(line))
            continue;
        const std::size_t number = m_number++;
        if (number > m_total)
            return false;
        if (number < m_from ||
            static_cast<int>(number % static_cast<std::size_t>(m_share.shardCount)) != m_share.shard)
            continue;
        row.number = static_cast<int>(number);
        row.line = lineNumber;
        row.text.assign(line);
        return true;
    }
}

int Plan::Number(std::size_t k) const
{
    const auto count = static_cast<std::size_t>(m_share.shardCount);
    const std::size_t first = m_share.shard == 0 ? count : static_cast<std::size_t>(m_share.shard);
    return static_cast<int>(first + k * count);
}

std::size_t Plan::FindRow(int number) const
{
    if (m_rowCount == 0 || number <= Number(0))
        return 0;
    const auto count = static_cast<std::size_t>(m_share.shardCount);
    const std::size_t after = static_cast<std::size_t>(number - Number(0));
    return std::min(m_rowCount, (after + count - 1) / count);
}

std::expected<PlanRows, Error> Plan::RowsFrom(std::size_t k) const
{
    auto file = PlanFile::Open(m_path);
    if (!file)
        return std::unexpected(file.error());
    const std::size_t number = k < m_rowCount ? static_cast<std::size_t>(Number(k)) : m_total + 1;
    // The last mark at or before the row.
    const auto mark = std::ranges::upper_bound(m_marks, number, {}, &Mark::number) - 1;
    if (auto sought = file->Seek(mark->offset); !sought)
        return std::unexpected(sought.error());
    file->Expect(m_identity);
    PlanRows rows(std::move(*file), m_share, m_total);
    rows.m_line = mark->line;
    rows.m_number = mark->number;
    rows.m_from = number;
    return rows;
}

std::expected<PlanRow, Error> Plan::MakeRow(const PlanLine& line) const
{
    const auto changed = [&] {
        return std::unexpected(Error{m_path, static_cast<int>(line.line + 1),
                                     "has changed since it was checked: row " + std::to_string(line.number) +
                                         " reads otherwise now; a sweep runs the plan as it was checked, so "
                                         "leave the plan as it is until the sweep ends"});
    };
    std::vector<std::string> cells;
    PlanCells(line.text, cells);
    if (cells.size() != m_slots.size())
        return changed();
    PlanRow row;
    row.number = line.number;
    row.prefix = std::to_string(line.number) + ",";
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (cells[c].empty()) {
            // The row's values are what the run reads: an empty cell the data
            // file's, never the engine's default for a missing one.
            row.prefix += m_baseCells[c];
            row.prefix += ',';
            continue;
        }
        auto checked = ColumnValue(m_slots[c], cells[c]);
        if (!checked)
            return changed();
        row.prefix += CsvCell(*checked);
        row.prefix += ',';
        row.overrides.push_back(Override{m_slots[c].slot, std::move(*checked), m_slots[c].modelKey});
    }
    return row;
}

std::expected<PlanRow, Error> Plan::ReadRow(std::size_t k) const
{
    Cursor& cursor = *m_cursor;
    if (!cursor.rows || k < cursor.next || k > cursor.next + kReadOn) {
        auto rows = RowsFrom(k);
        if (!rows)
            return std::unexpected(rows.error());
        cursor.rows.emplace(std::move(*rows));
        cursor.next = k;
    }
    for (PlanLine line;;) {
        const auto more = cursor.rows->Next(line);
        if (!more || !*more) {
            cursor.rows.reset();
            if (!more)
                return std::unexpected(more.error());
            return std::unexpected(
                Error{m_path, 0,
                      "has changed since it was checked: it ends before row " + std::to_string(Number(k))});
        }
        if (cursor.next++ == k)
            return MakeRow(line);
    }
}

PlanRow Plan::Row(std::size_t k) const
{
    auto row = ReadRow(k);
    if (!row)
        throw std::runtime_error(row.error().Message());
    return std::move(*row);
}

std::string Plan::Prefix(std::size_t k) const
{
    return Row(k).prefix;
}

std::expected<Plan, Error> ReadPlan(const std::string& path, const InputDataSet& base, PlanShare share,
                                    int threads)
{
    auto file = PlanFile::Open(path);
    if (!file)
        return std::unexpected(file.error());
    const auto problemAt = [&](std::size_t line, const std::string& problem) {
        return Error{path, static_cast<int>(line + 1), problem};
    };
    const auto refuse = [&](std::size_t line, const std::string& problem) {
        return std::unexpected(problemAt(line, problem));
    };

    // The first line with values names the fields; blank lines before it
    // are skipped as everywhere else.
    std::string header;
    std::size_t headerLine = 0;
    std::uint64_t bodyOffset = 0;
    for (bool found = false, first = true; !found; first = false) {
        const auto window = file->Next(kBytesARead);
        if (!window)
            return std::unexpected(window.error());
        if (window->empty())
            return std::unexpected(Error{path, 0,
                                         "names no fields: its first line with values must name them, e.g. "
                                         "Slope,SatConductivity[2]"});
        // A spreadsheet may begin its CSV with a byte order mark.
        const std::string_view text = first ? SkipByteOrderMark(*window) : *window;
        LineCursor cursor(text);
        for (std::string_view line; !found && cursor.Next(line);) {
            found = !HoldsNoValue(line);
            if (found) {
                header = line;
                bodyOffset = file->Offset() + (window->size() - text.size()) + cursor.Position();
            } else {
                ++headerLine;
            }
        }
    }

    Plan plan;
    plan.m_path = path;
    plan.m_identity = file->OpenedAs();
    plan.m_share = share;
    std::vector<std::string> names;
    PlanCells(header, names);
    for (std::size_t c = 0; c < names.size(); ++c) {
        if (names[c].empty())
            return refuse(headerLine, "column " + std::to_string(c + 1) + " names no field");
        // A field's slot, or a key of the model section.
        auto column = ColumnOfName(names[c]);
        // A spreadsheet set to a decimal comma separates its columns by ";".
        if (!column && names[c].find_first_of(";\t") != std::string::npos)
            return refuse(headerLine, column.error() + " (a plan's columns are separated by commas)");
        if (!column)
            return refuse(headerLine, column.error());
        for (const Override& earlier : plan.m_slots)
            if (SameColumn(earlier, *column))
                return refuse(headerLine, ColumnName(*column) + " is named twice");
        plan.m_slots.push_back(*column);
        plan.m_columns.push_back(ColumnName(*column));
        plan.m_baseCells.push_back(CsvCell(ColumnText(base, *column)));
    }
    const std::vector<Override>& slots = plan.m_slots;
    // A row may set the layer count, and its layer columns are checked
    // against that.
    const auto layerCount = std::ranges::find_if(slots, [](const Override& o) {
        return !o.modelKey && o.slot.field == &FieldNamed("SoilLayerCount");
    });
    const auto layerCountColumn = static_cast<std::size_t>(layerCount - slots.begin());

    // The rows are checked a window at a time, in parts on the sweep's
    // threads (10,000 rows took one 24 ms, a thirtieth of the sweep they
    // start), each part a run of whole lines, to its first refusal: first
    // each counts its lines and rows, so that the next knows its first
    // line's and row's numbers. Nothing of a row is kept but where each
    // part begins, for the runs to find their rows again.
    struct Part {
        std::string_view text;
        std::size_t lines = 0;
        std::size_t rows = 0;
        std::size_t firstLine = 0;
        std::size_t firstNumber = 1;
        std::optional<Error> refusal;
        std::exception_ptr thrown; // no memory: thrown again once every part has ended
    };
    const std::size_t threadCount = static_cast<std::size_t>(std::max(threads, 1));
    std::vector<Part> parts;
    const auto onThreads = [&](auto work) {
        if (parts.size() == 1) {
            work(parts[0], 0);
            return;
        }
        std::vector<std::jthread> workers;
        for (std::size_t p = 0; p < parts.size(); ++p)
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

    if (auto sought = file->Seek(bodyOffset); !sought)
        return std::unexpected(sought.error());
    std::size_t nextLine = headerLine + 1;
    std::size_t nextNumber = 1;
    for (;;) {
        const auto window = file->Next(threadCount * kBytesAThread);
        if (!window)
            return std::unexpected(window.error());
        const std::string_view body = *window;
        if (body.empty())
            break;
        const std::size_t partCount = std::clamp<std::size_t>(body.size() / kLeastPart, 1, threadCount);
        parts.assign(partCount, Part{});
        for (std::size_t p = 0, start = 0; p < partCount; ++p) {
            const std::size_t end =
                p + 1 == partCount ? body.size()
                                   : std::max(start, NextLineStart(body, body.size() * (p + 1) / partCount));
            parts[p].text = body.substr(start, end - start);
            start = end;
        }
        onThreads([](Part& part, std::size_t) {
            LineCursor lines(part.text);
            for (std::string_view line; lines.Next(line);) {
                ++part.lines;
                part.rows += HoldsNoValue(line) ? 0 : 1;
            }
        });
        rethrow();
        for (Part& part : parts) {
            part.firstLine = nextLine;
            part.firstNumber = nextNumber;
            const std::uint64_t offset =
                file->Offset() + static_cast<std::uint64_t>(part.text.data() - body.data());
            if (plan.m_marks.empty() || plan.m_marks.back().offset != offset)
                plan.m_marks.push_back({offset, nextLine, nextNumber});
            nextLine += part.lines;
            nextNumber += part.rows;
        }

        // The parts after the first refused need not go on.
        std::atomic<std::size_t> firstRefused{partCount};
        onThreads([&](Part& part, std::size_t p) {
            InputDataSet counted;
            std::vector<std::string> cells;
            std::vector<std::string> texts(slots.size());
            LineCursor lines(part.text);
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
                    auto checked = ColumnValue(slots[c], cells[c]);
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
                        if (auto problem = LayerProblem(Override{slots[c].slot, texts[c], slots[c].modelKey},
                                                        LayerBlockCount(counted))) {
                            refuseCell(*problem);
                            return;
                        }
                ++number;
            }
        });
        rethrow();
        // The parts are in line order, so the first refusal is the plan's first.
        for (Part& part : parts)
            if (part.refusal)
                return std::unexpected(*part.refusal);
    }
    if (plan.m_marks.empty())
        plan.m_marks.push_back({bodyOffset, headerLine + 1, 1});
    plan.m_total = nextNumber - 1;
    const std::size_t firstOfShard = static_cast<std::size_t>(plan.Number(0));
    plan.m_rowCount = plan.m_total >= firstOfShard
                          ? (plan.m_total - firstOfShard) / static_cast<std::size_t>(share.shardCount) + 1
                          : 0;
    return plan;
}

} // namespace quilvan::batch
