#include "batch/batch_command.h"
#include "batch/model_run.h"

#include "common/file_io.h"
#include "common/text.h"
#include "data/data_file.h"
#include "input/field_reader.h"
#include "input/model_input.h"
#include "run/simulation.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace quilvan::batch {

namespace {

using Clock = std::chrono::steady_clock;

struct SweepOptions {
    std::string dataFile;
    std::string plan;
    std::string outDir;
    int threads = 0; // 0: one per core
    int shard = 0;
    int shardCount = 1;
};

// The options after the three paths; each takes one value.
struct SweepOption {
    std::string_view option;
    std::expected<void, Failure> (*take)(SweepOptions&, const std::string&);
};

std::optional<int> WholeNumber(std::string_view text)
{
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

const std::array<SweepOption, 2> kSweepOptions = {{
    {"-j",
     [](SweepOptions& o, const std::string& value) -> std::expected<void, Failure> {
         const auto n = WholeNumber(value);
         if (!n || *n < 1)
             return UsageError("-j \"" + value + "\": must be a number of threads, 1 or more");
         o.threads = *n;
         return {};
     }},
    {"--shard",
     [](SweepOptions& o, const std::string& value) -> std::expected<void, Failure> {
         const auto slash = value.find('/');
         const auto k = WholeNumber(std::string_view(value).substr(0, slash));
         const auto m = slash == std::string::npos ? std::nullopt
                                                   : WholeNumber(std::string_view(value).substr(slash + 1));
         if (!k || !m || *m < 1 || *k < 0 || *k >= *m)
             return UsageError("--shard \"" + value + "\": must be K/M with 0 <= K < M");
         o.shard = *k;
         o.shardCount = *m;
         return {};
     }},
}};

std::expected<SweepOptions, Failure> ParseOptions(std::span<const std::string> args)
{
    SweepOptions options;
    std::vector<std::string> paths;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const auto found = std::ranges::find(kSweepOptions, args[k], &SweepOption::option);
        if (found == kSweepOptions.end()) {
            if (args[k].starts_with("-") && args[k].size() > 1)
                return UsageError("unknown option \"" + args[k] + "\"");
            paths.push_back(args[k]);
            continue;
        }
        if (k + 1 >= args.size())
            return UsageError(args[k] + " needs a value");
        if (auto taken = found->take(options, args[++k]); !taken)
            return std::unexpected(taken.error());
    }
    if (paths.size() != 3)
        return UsageError("sweep needs DATAFILE, PLAN.csv and OUTDIR");
    options.dataFile = paths[0];
    options.plan = paths[1];
    options.outDir = paths[2];
    return options;
}

// One cell of a line of the plan: its blanks and enclosing quotes gone, as a
// spreadsheet may write them.
std::string PlanCell(std::string_view cell)
{
    cell = TrimBlanks(cell);
    if (cell.size() < 2 || !cell.starts_with('"') || !cell.ends_with('"'))
        return std::string(cell);
    std::string text;
    for (std::size_t k = 1; k + 1 < cell.size(); ++k) {
        text += cell[k];
        if (cell[k] == '"' && cell[k + 1] == '"')
            ++k;
    }
    return text;
}

std::vector<std::string> PlanCells(std::string_view line)
{
    std::vector<std::string> cells;
    for (std::size_t start = 0;;) {
        const auto comma = line.find(',', start);
        cells.push_back(PlanCell(line.substr(start, comma - start)));
        if (comma == std::string_view::npos)
            return cells;
        start = comma + 1;
    }
}

struct PlanRow {
    int number = 0; // 1-based, the header not counted
    std::vector<Override> overrides;
    std::string prefix; // "row,value,...," as results.csv starts its lines
};

struct Plan {
    std::vector<std::string> columns; // the slot names
    std::vector<PlanRow> rows;        // this shard's only
};

// Reads the whole plan and checks every row, of every shard, so that all
// shards refuse the same plan before any run; on up to threads threads.
std::expected<Plan, Error> ReadPlan(const SweepOptions& options, int threads)
{
    const auto bytes = ReadWholeFile(options.plan);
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
        return Error{options.plan, static_cast<int>(line + 1), problem};
    };
    const auto refuse = [&](std::size_t line, const std::string& problem) {
        return std::unexpected(problemAt(line, problem));
    };
    if (lines.empty() || TrimBlanks(lines[0]).empty())
        return refuse(0, "the first line must name the fields, e.g. Slope,SatConductivity[2]");

    Plan plan;
    std::vector<FieldSlot> slots;
    for (const std::string& name : PlanCells(lines[0])) {
        auto slot = SlotOfName(name);
        if (!slot)
            return refuse(0, slot.error());
        for (const FieldSlot& earlier : slots)
            if (earlier.field == slot->field && earlier.value == slot->value && earlier.layer == slot->layer)
                return refuse(0, SlotName(*slot) + " is named twice");
        slots.push_back(*slot);
        plan.columns.push_back(SlotName(*slot));
    }
    // The rows' numbers skip blank lines; then the rows are checked in parts
    // on the sweep's threads (10,000 rows took one 24 ms, a thirtieth of the
    // sweep they start), each part to its first refusal.
    struct Numbered {
        std::size_t line;
        int number;
    };
    std::vector<Numbered> numbered;
    for (std::size_t k = 1; k < lines.size(); ++k)
        if (!TrimBlanks(lines[k]).empty())
            numbered.push_back({k, static_cast<int>(numbered.size()) + 1});
    struct Part {
        std::vector<PlanRow> rows;
        std::optional<Error> refusal;
    };
    const auto check = [&](std::size_t from, std::size_t to, Part& part) {
        for (std::size_t n = from; n < to; ++n) {
            const auto [k, number] = numbered[n];
            const auto cells = PlanCells(lines[k]);
            if (cells.size() != slots.size()) {
                part.refusal = problemAt(k, "holds " + std::to_string(cells.size()) + " values for " +
                                                std::to_string(slots.size()) + " fields");
                return;
            }
            PlanRow row{number, {}, std::to_string(number) + ","};
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const auto text = ReadSlotItem(slots[c], cells[c]);
                if (!text) {
                    part.refusal = problemAt(k, text.error().problem);
                    return;
                }
                row.overrides.push_back(Override{slots[c], cells[c]});
                row.prefix += CsvCell(*text) + ",";
            }
            if (number % options.shardCount == options.shard)
                part.rows.push_back(std::move(row));
        }
    };
    constexpr std::size_t kRowsAPart = 500;
    const std::size_t partCount =
        std::clamp<std::size_t>(numbered.size() / kRowsAPart, 1, static_cast<std::size_t>(threads));
    std::vector<Part> parts(partCount);
    {
        std::vector<std::jthread> checkers;
        for (std::size_t p = 0; p < partCount; ++p)
            checkers.emplace_back(check, numbered.size() * p / partCount,
                                  numbered.size() * (p + 1) / partCount, std::ref(parts[p]));
    }
    // The parts are in line order, so the first refusal is the plan's first.
    for (Part& part : parts) {
        if (part.refusal)
            return std::unexpected(*part.refusal);
        std::ranges::move(part.rows, std::back_inserter(plan.rows));
    }
    return plan;
}

std::string Duration(double seconds)
{
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// Runs done, runs/s, time left: a bar redrawn on a terminal, one line per
// tenth of the runs otherwise (a log file).
class Progress {
public:
    Progress(std::ostream& err, std::size_t total, bool terminal)
        : m_err(err), m_total(total), m_terminal(terminal), m_start(Clock::now())
    {
    }

    // done may come late from a thread that counted before another showed more.
    void Show(std::size_t done)
    {
        if (m_total == 0)
            return;
        done = std::max(done, m_done);
        m_done = done;
        // Asked after every run: the figures are made only when shown, and a
        // terminal's bar at most ten times a second (thousands of runs a
        // second would otherwise keep the terminal busy).
        const auto now = Clock::now();
        const std::size_t tenth = done * 10 / m_total;
        if (m_terminal ? done < m_total && now - m_drawn < std::chrono::milliseconds(100)
                       : tenth <= m_shownTenth)
            return;
        const double seconds = std::chrono::duration<double>(now - m_start).count();
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
        const std::string left = rate > 0 ? Duration(static_cast<double>(m_total - done) / rate) : "?";
        char figures[96];
        std::snprintf(figures, sizeof figures, "%zu/%zu runs, %.0f runs/s, %s left", done, m_total, rate,
                      left.c_str());
        if (m_terminal) {
            m_drawn = now;
            constexpr std::size_t kWidth = 30;
            const std::size_t filled = done * kWidth / m_total;
            m_err << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] " << figures
                  << "   " << (done == m_total ? "\n" : "") << std::flush;
            return;
        }
        m_shownTenth = tenth;
        m_err << "quilvan-batch: sweep: " << done * 100 / m_total << " %: " << figures << '\n' << std::flush;
    }

private:
    std::ostream& m_err;
    std::size_t m_total;
    bool m_terminal;
    Clock::time_point m_start;
    Clock::time_point m_drawn{};
    std::size_t m_shownTenth = 0;
    std::size_t m_done = 0;
};

// A file of OUTDIR written as the runs finish and put in place only once
// complete, so that a stopped sweep never leaves a part that looks whole. As
// cquilvan treats its output, the file an earlier sweep left goes before the
// first run (a link stays, and the new file keeps the old one's mode).
class OutFile {
public:
    OutFile(std::string path)
        : m_path(std::move(path)), m_target(FinalTarget(m_path).string()), m_partial(m_target + ".partial")
    {
        m_file.open(m_partial, std::ios::binary | std::ios::trunc);
    }
    ~OutFile()
    {
        if (!m_done) {
            m_file.close();
            RemoveFileQuietly(m_partial);
        }
    }
    bool IsOpen() const { return m_file.is_open(); }
    std::expected<void, Error> ClearEarlier()
    {
        auto mode = RemoveForRewrite(m_path);
        if (!mode)
            return std::unexpected(mode.error());
        m_mode = *mode;
        return {};
    }
    // A run's lines are some 4 kB, which the stream would pass on with a
    // system call each: they are gathered to a megabyte first.
    void Write(std::string_view text)
    {
        m_pending += text;
        if (m_pending.size() >= kGathered)
            Flush();
    }
    std::expected<void, Error> Finish()
    {
        Flush();
        m_file.close();
        if (!m_file)
            return std::unexpected(Error{m_path, 0, "cannot be written"});
        std::error_code ec;
        if (m_mode)
            std::filesystem::permissions(m_partial, *m_mode, ec);
        std::filesystem::rename(m_partial, m_target, ec);
        if (ec)
            return std::unexpected(Error{m_path, 0, "cannot be written: " + ec.message()});
        m_done = true;
        return {};
    }
    const std::string& Path() const { return m_path; }

private:
    void Flush()
    {
        m_file.write(m_pending.data(), static_cast<std::streamsize>(m_pending.size()));
        m_pending.clear();
    }

    static constexpr std::size_t kGathered = std::size_t{1} << 20;
    std::string m_path;
    std::string m_target; // where the path's links lead
    std::string m_partial;
    std::string m_pending;
    std::ofstream m_file;
    std::optional<std::filesystem::perms> m_mode;
    bool m_done = false;
};

// What a run gives the writer: its results.csv lines or its failures.csv line.
struct RunText {
    std::string results;
    std::string failure;
};

// Runs a row on the thread's own copy of the parameters, which it leaves
// as it found it: a fresh copy of them was a sixtieth of a run.
RunText RunOne(InputDataSet& dataSet, const InputDataSet& parameters, int climateLines,
               const ModelClimate& climate, NumberMemo& numbers, const PlanRow& row)
{
    struct Restore {
        InputDataSet& dataSet;
        const InputDataSet& parameters;
        const PlanRow& row;
        ~Restore()
        {
            for (const Override& o : row.overrides)
                SlotText(dataSet, o.slot) = SlotText(parameters, o.slot);
        }
    } restore{dataSet, parameters, row};
    RunText text;
    if (auto applied = ApplyOverrides(dataSet, row.overrides); !applied) {
        // As cquilvan answers a data file it cannot take.
        text.failure = std::to_string(row.number) + "," +
                       std::to_string(static_cast<int>(EngineExit::BadInput)) + "," +
                       CsvCell("cquilvan: error E200: " + applied.error()) + "\n";
        return text;
    }
    Diagnostics diagnostics;
    SimulationOptions simulationOptions;
    simulationOptions.climate = &climate;
    simulationOptions.numbers = &numbers;
    const auto simulation = SimulateDataSet(dataSet, climateLines, diagnostics, simulationOptions);
    if (!simulation) {
        text.failure = std::to_string(row.number) + "," +
                       std::to_string(static_cast<int>(simulation.error().Exit())) + "," +
                       CsvCell(simulation.error().Line()) + "\n";
        return text;
    }
    AppendBudgetCsvLines(text.results, *simulation, row.prefix);
    return text;
}

} // namespace

// Runs every row of a plan (or of one shard of it) on a data set, in-process
// on several threads, and writes the budgets in row order whatever the
// thread count.
CommandResult RunSweep(const CommandContext& context)
{
    const auto options = ParseOptions(context.args);
    if (!options)
        return std::unexpected(options.error());
    InputDataSet base;
    const auto climateLines = ReadDataFile(options->dataFile, base);
    if (!climateLines)
        return std::unexpected(climateLines.error());
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int threadsWanted = options->threads > 0 ? options->threads : cores;
    const auto plan = ReadPlan(*options, threadsWanted);
    if (!plan)
        return std::unexpected(plan.error());
    // A plan sets parameters only, so every run reads the same climate: it
    // is read once (its warnings, like every run's, are not reported).
    Diagnostics climateWarnings;
    const ModelClimate climate = ReadModelClimate(base, *climateLines, climateWarnings);
    // So each run copies only the parameters it overrides (the climate's
    // texts were two thirds of a copy).
    InputDataSet parameters = base;
    parameters.ClimateLines = {};
    parameters.ClimateTable = {};
    parameters.FurtherClimateBlocks.clear();

    std::error_code ec;
    std::filesystem::create_directories(options->outDir, ec);
    if (ec || !std::filesystem::is_directory(options->outDir))
        return std::unexpected(Error{options->outDir, 0, "cannot be made a folder: " + ec.message()});
    const auto outPath = [&](const char* name) {
        return (std::filesystem::path(options->outDir) / name).string();
    };
    OutFile results(outPath("results.csv"));
    OutFile failures(outPath("failures.csv"));
    for (const OutFile* file : {&results, &failures}) {
        for (const std::string& input : {options->dataFile, options->plan})
            if (auto distinct = RefuseSameFile(input, file->Path()); !distinct)
                return std::unexpected(distinct.error());
        if (!file->IsOpen())
            return std::unexpected(Error{file->Path(), 0, "cannot be written"});
    }
    for (OutFile* file : {&results, &failures})
        if (auto cleared = file->ClearEarlier(); !cleared)
            return std::unexpected(cleared.error());
    // Only the first shard heads its files, so that the parts join by cat.
    if (options->shard == 0) {
        std::string header = "row,";
        for (const std::string& column : plan->columns)
            header += CsvCell(column) + ",";
        results.Write(header + BudgetCsvHeader() + "\n");
        failures.Write("row,exit_code,message\n");
    }

    const std::size_t total = plan->rows.size();
    const int threads =
        static_cast<int>(std::min<std::size_t>(threadsWanted, std::max<std::size_t>(total, 1)));
    std::vector<std::optional<RunText>> finished(total);
    std::mutex mutex; // over finished, written and writing
    std::condition_variable allWritten;
    std::atomic<std::size_t> next{0};
    std::size_t written = 0;
    bool writing = false;
    std::size_t failed = 0;
    // Its clock starts before the first run does.
    const bool terminal = &context.err == &std::cerr && isatty(STDERR_FILENO);
    Progress progress(context.err, total, terminal);
    std::mutex progressMutex;
    // The thread that finishes the run next in row order writes it, and the
    // finished runs after it: a writer thread of its own was woken for
    // nearly every run, each time taking a core from the runs.
    const auto writeInOrder = [&](std::unique_lock<std::mutex>& lock) {
        writing = true;
        while (written < total && finished[written]) {
            RunText text = std::move(*finished[written]);
            finished[written].reset();
            const std::size_t done = ++written;
            lock.unlock();
            results.Write(text.results);
            if (!text.failure.empty()) {
                failures.Write(text.failure);
                ++failed;
            }
            {
                const std::lock_guard shown(progressMutex);
                progress.Show(done);
            }
            lock.lock();
        }
        writing = false;
        if (written == total)
            allWritten.notify_one();
    };
    const auto work = [&] {
        InputDataSet dataSet = parameters;
        const auto numbers = std::make_unique<NumberMemo>();
        for (std::size_t k; (k = next.fetch_add(1)) < total;) {
            RunText text = RunOne(dataSet, parameters, *climateLines, climate, *numbers, plan->rows[k]);
            std::unique_lock lock(mutex);
            finished[k] = std::move(text);
            if (!writing && k == written)
                writeInOrder(lock);
        }
    };
    std::vector<std::jthread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(work);
    {
        // A terminal's bar goes on counting the time left while a long run
        // holds up the rows after it.
        std::unique_lock lock(mutex);
        while (!allWritten.wait_for(lock, std::chrono::milliseconds(250), [&] { return written == total; }))
            if (terminal) {
                const std::size_t done = written;
                lock.unlock();
                {
                    const std::lock_guard shown(progressMutex);
                    progress.Show(done);
                }
                lock.lock();
            }
    }
    pool.clear();
    if (auto done = results.Finish(); !done)
        return std::unexpected(done.error());
    if (auto done = failures.Finish(); !done)
        return std::unexpected(done.error());
    context.err << "quilvan-batch: sweep: " << total << " runs, " << failed << " failed";
    if (failed > 0)
        context.err << " (see " << failures.Path() << ")";
    context.err << '\n';
    return {};
}

} // namespace quilvan::batch
