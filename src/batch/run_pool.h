#pragma once

#include "batch/sweep_rows.h"
#include "batch/sweep_runs.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace quilvan::batch {

// The sweep's runners for callers that make their sets as they go
// (calibrate's searches, each on a thread of its own): a caller hands a set
// to Run, and when one of the pool's runners is free it runs that set and
// the others waiting with it, as many as a runner takes at a time, together
// (in the lanes of a vector where the model allows, see RowRunner); else it
// waits while another caller runs its set. At most `runners` runs go on at
// once, whatever the callers. Each set's result is what it gives alone, so
// a caller's results do not depend on the runners or on which sets ran
// together.
class RunPool {
public:
    RunPool(const SweepModel& model, int runners);
    RunPool(const RunPool&) = delete;
    RunPool& operator=(const RunPool&) = delete;

    // Runs the set; from any thread. A run that throws (no memory) throws
    // here, to the callers whose sets it held.
    SetRun Run(const std::vector<Override>& set);

private:
    struct Job {
        const std::vector<Override>* set = nullptr;
        SetRun result;
        std::exception_ptr thrown;
        bool done = false;
    };

    const SweepModel m_model; // its references outlive the pool
    std::mutex m_mutex;       // over m_waiting, m_free, m_made and the jobs' done
    std::condition_variable m_finished;
    std::deque<Job*> m_waiting;
    std::vector<std::unique_ptr<RowRunner>> m_free; // the runners no caller holds
    int m_unmade;                                   // runners not made yet
};

} // namespace quilvan::batch
