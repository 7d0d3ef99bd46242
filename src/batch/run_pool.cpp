/*
 * Lets calling threads share a limited number of runners, with no threads of its own. Run queues
 * its caller's set, then either waits or takes a runner and works off a group from the queue,
 * handing each result to the job it belongs to. The lock is released while a runner is made or
 * runs, and the queue, the runners and the jobs change only under it.
 */
#include "batch/run_pool.h"

#include <algorithm>

namespace quilvan::batch {

// Fewer than 1 runner would leave every caller waiting, so 1 is the least.
RunPool::RunPool(const SweepModel& model, int runners) : m_model(model), m_unmade(std::max(runners, 1)) {}

SetRun RunPool::Run(const std::vector<Override>& set)
{
    // The job lives on this caller's stack; others reach it by pointer, so Run must not return
    // before done is set.
    Job job;
    job.set = &set;
    std::unique_lock lock(m_mutex);
    m_waiting.push_back(&job);
    std::vector<Job*> jobs;
    std::vector<const std::vector<Override>*> sets;
    std::vector<SetRun> results;
    while (!job.done) {
        if (m_free.empty() && m_unmade == 0) {
            m_finished.wait(lock);
            continue;
        }
        // A runner is free: this caller runs what waits, its own set among it
        // unless another caller took that already.
        std::unique_ptr<RowRunner> runner;
        if (!m_free.empty()) {
            runner = std::move(m_free.back());
            m_free.pop_back();
        } else {
            // Counts the runner as made before the lock is released, so no other caller makes it
            // too.
            --m_unmade;
        }
        lock.unlock();
        std::exception_ptr thrown;
        try {
            if (!runner)
                runner = std::make_unique<RowRunner>(m_model, CsvForm::Wide);
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        jobs.clear();
        // Without a runner, one job is taken, to carry the exception.
        const std::size_t group = runner ? runner->GroupSize() : 1;
        while (!m_waiting.empty() && jobs.size() < group) {
            jobs.push_back(m_waiting.front());
            m_waiting.pop_front();
        }
        lock.unlock();
        try {
            if (!thrown) {
                sets.clear();
                for (const Job* waiting : jobs)
                    sets.push_back(waiting->set);
                results.clear();
                results.resize(jobs.size());
                runner->RunSets(sets, results);
            }
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        // results[k] belongs to jobs[k]; an exception goes to the whole group.
        for (std::size_t k = 0; k < jobs.size(); ++k) {
            jobs[k]->thrown = thrown;
            if (!thrown)
                jobs[k]->result = std::move(results[k]);
            jobs[k]->done = true;
        }
        // If making the runner failed, its place is given back for a later try.
        if (runner)
            m_free.push_back(std::move(runner));
        else
            ++m_unmade;
        m_finished.notify_all();
    }
    if (job.thrown)
        std::rethrow_exception(job.thrown);
    return std::move(job.result);
}

} // namespace quilvan::batch
