/*
 * Turns a count of finished runs into a bar redrawn in place or into log lines. Show first raises
 * the count to the highest seen, then leaves early unless the time since the last bar, or the
 * tenth reached, calls for output. It takes no lock, so calls must not overlap.
 */
#include "batch/sweep_progress.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace quilvan::batch {

namespace {

// Rounds before splitting, so 3599.6 gives 1:00:00 and 75.4 gives 1:15.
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

} // namespace

Progress::Progress(std::ostream& err, std::size_t total, bool terminal)
    : m_err(err), m_total(total), m_terminal(terminal), m_start(Clock::now())
{
}

void Progress::Show(std::size_t done)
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
    // With 200 runs, a log whose count jumps from 19 to 45 gets one line, for tenth 2.
    if (m_terminal ? done < m_total && now - m_drawn < std::chrono::milliseconds(100) : tenth <= m_shownTenth)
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
        // done must not exceed m_total, or the unsigned differences wrap. 50 of 200 runs fill 7
        // places.
        const std::size_t filled = done * kWidth / m_total;
        // The trailing blanks cover the end of a longer text drawn before.
        m_err << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] " << figures
              << "   " << (done == m_total ? "\n" : "") << std::flush;
        return;
    }
    m_shownTenth = tenth;
    m_err << "quilvan-batch: sweep: " << done * 100 / m_total << " %: " << figures << '\n' << std::flush;
}

} // namespace quilvan::batch
