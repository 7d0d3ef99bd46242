#include "batch/sweep_runs.h"

#include "batch/model_run.h"
#include "batch/stop_signals.h"
#include "batch/sweep_rows.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace quilvan::batch {

void AppendWarningLines(std::string& out, std::string_view row, const Diagnostics& diagnostics)
{
    constexpr std::string_view kLead = "cquilvan: warning ";
    for (const std::string& printed : diagnostics.PrintedLines()) {
        std::string_view line = printed;
        if (line.starts_with(kLead))
            line.remove_prefix(kLead.size());
        const auto colon = line.find(": ");
        const std::string_view code =
            colon == std::string_view::npos ? std::string_view() : line.substr(0, colon);
        const std::string_view message = colon == std::string_view::npos ? line : line.substr(colon + 2);
        out += row;
        out += ',';
        out += code;
        out += ',';
        out += CsvCell(message);
        out += '\n';
    }
}

RowsOutcome RunRows(const Plan& plan, std::size_t first, int threadsWanted, const SweepModel& model,
                    CsvForm form, Progress& progress,
                    const std::function<std::expected<void, Error>(RunText&)>& write)
{
    const std::size_t total = plan.RowCount() - std::min(first, plan.RowCount());
    const int threads =
        static_cast<int>(std::min<std::size_t>(threadsWanted, std::max<std::size_t>(total, 1)));
    // The runs finished but not yet written, by row: a few a thread, not
    // one slot a row of the plan (a million rows' slots were 100 MB).
    std::map<std::size_t, RunText> finished;
    std::mutex mutex; // over finished, written, writing, outcome and thrown
    std::condition_variable allWritten;
    // The runs go no further ahead of the writer than this many rows: a run
    // that holds up the rows after it, or a slow disk, would otherwise have
    // the finished runs' texts (4 kB a row) pile up without end.
    const std::size_t ahead = static_cast<std::size_t>(threads) * 64;
    std::condition_variable room;
    std::atomic<bool> stop{false};
    std::size_t written = 0;
    bool writing = false;
    RowsOutcome outcome;
    std::exception_ptr thrown;
    std::mutex progressMutex;
    const auto stopRuns = [&] {
        stop = true;
        allWritten.notify_one();
        room.notify_all();
    };
    // The thread that finishes the run next in row order writes it, and the
    // finished runs after it: a writer thread of its own was woken for
    // nearly every run, each time taking a core from the runs.
    const auto writeInOrder = [&](std::unique_lock<std::mutex>& lock) {
        writing = true;
        while (written < total && !finished.empty() && finished.begin()->first == written &&
               !outcome.failure) {
            RunText text = std::move(finished.begin()->second);
            finished.erase(finished.begin());
            lock.unlock();
            auto done = write(text);
            lock.lock();
            if (!done) {
                outcome.failure = std::move(done.error());
                stopRuns();
                break;
            }
            const std::size_t shown = ++written;
            room.notify_all();
            lock.unlock();
            {
                const std::lock_guard guard(progressMutex);
                progress.Show(shown);
            }
            lock.lock();
        }
        writing = false;
        if (written == total)
            allWritten.notify_one();
    };
    // One reader of the plan for all threads, each taking its next rows'
    // lines under its lock and taking them apart on its own.
    auto reader = plan.RowsFrom(first);
    if (!reader) {
        outcome.failure = reader.error();
        return outcome;
    }
    std::mutex readMutex; // over reader and taken
    std::size_t taken = 0;
    const auto work = [&] {
        try {
            // A few rows at a time, which may run together in a batch.
            RowRunner runner(model, form);
            const std::size_t group = runner.GroupSize();
            std::vector<PlanLine> lines(group);
            std::vector<PlanRow> rows;
            while (!stop) {
                {
                    std::unique_lock lock(mutex);
                    room.wait(lock, [&] {
                        const std::lock_guard reading(readMutex);
                        return stop || taken < written + ahead;
                    });
                }
                std::size_t k = 0;
                std::size_t count = 0;
                std::optional<Error> unread;
                {
                    const std::lock_guard lock(readMutex);
                    k = taken;
                    for (; count < group && taken < total; ++count, ++taken) {
                        const auto more = reader->Next(lines[count]);
                        if (!more || !*more) {
                            // The plan was checked with more rows than it has now.
                            unread = more ? Error{plan.Path(), 0,
                                                  "has changed since it was checked: it ends before row " +
                                                      std::to_string(plan.Number(first + taken))}
                                          : more.error();
                            break;
                        }
                    }
                }
                rows.clear();
                for (std::size_t i = 0; i < count && !unread; ++i) {
                    auto row = plan.MakeRow(lines[i]);
                    if (!row)
                        unread = row.error();
                    else
                        rows.push_back(std::move(*row));
                }
                if (unread) {
                    const std::lock_guard lock(mutex);
                    if (!outcome.failure)
                        outcome.failure = std::move(*unread);
                    stopRuns();
                    break;
                }
                if (count == 0)
                    break;
                std::vector<RunText> texts = runner.Run(rows);
                std::unique_lock lock(mutex);
                for (std::size_t i = 0; i < texts.size(); ++i)
                    finished.emplace(k + i, std::move(texts[i]));
                if (!writing && written >= k && written < k + texts.size())
                    writeInOrder(lock);
                if (StopSignals::Caught() != 0)
                    stopRuns();
            }
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!thrown)
                thrown = std::current_exception();
            stopRuns();
        }
    };
    {
        std::vector<std::jthread> pool;
        try {
            for (int t = 0; t < threads; ++t)
                pool.emplace_back(work);
        } catch (...) {
            const std::lock_guard lock(mutex);
            thrown = std::current_exception();
            stopRuns();
        }
        // A terminal's bar goes on counting the time left while a long run
        // holds up the rows after it; a signal is looked for as often.
        std::unique_lock lock(mutex);
        while (!allWritten.wait_for(lock, std::chrono::milliseconds(250),
                                    [&] { return written == total || stop; })) {
            if (StopSignals::Caught() != 0) {
                // The threads waiting for room go too.
                stopRuns();
                break;
            }
            if (progress.Terminal()) {
                const std::size_t done = written;
                lock.unlock();
                {
                    const std::lock_guard shown(progressMutex);
                    progress.Show(done);
                }
                lock.lock();
            }
        }
        lock.unlock();
    }
    if (thrown)
        std::rethrow_exception(thrown);
    // The runs that finished in order after the last one written.
    if (written < total) {
        std::unique_lock lock(mutex);
        if (!writing)
            writeInOrder(lock);
    }
    outcome.written = written;
    outcome.stopSignal = written < total && !outcome.failure ? StopSignals::Caught() : 0;
    return outcome;
}

} // namespace quilvan::batch
