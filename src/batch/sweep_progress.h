#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>

namespace quilvan::batch {

// Runs done, runs/s, time left: a bar redrawn on a terminal, one line per
// tenth of the runs otherwise (a log file).
class Progress {
public:
    Progress(std::ostream& err, std::size_t total, bool terminal);

    // done may come late from a thread that counted before another showed more.
    void Show(std::size_t done);
    bool Terminal() const { return m_terminal; }

private:
    using Clock = std::chrono::steady_clock;

    std::ostream& m_err;
    std::size_t m_total;
    bool m_terminal;
    Clock::time_point m_start;
    Clock::time_point m_drawn{};
    std::size_t m_shownTenth = 0;
    std::size_t m_done = 0;
};

} // namespace quilvan::batch
