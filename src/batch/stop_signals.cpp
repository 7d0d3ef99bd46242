#include "batch/stop_signals.h"

#include <atomic>
#include <csignal>
#include <utility>

#include <signal.h>

namespace quilvan::batch {

namespace {

std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

struct sigaction earlierInt {};
struct sigaction earlierTerm {};

extern "C" void NoteStop(int signal)
{
    int none = 0;
    if (!caught.compare_exchange_strong(none, signal)) {
        // Asked twice: stop now.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

} // namespace

StopSignals::StopSignals()
{
    caught = 0;
    struct sigaction action {};
    action.sa_handler = NoteStop;
    sigemptyset(&action.sa_mask);
    // A signal the program was started to ignore (a shell's background job
    // ignores SIGINT) stays ignored.
    for (auto [signal, earlier] : {std::pair{SIGINT, &earlierInt}, std::pair{SIGTERM, &earlierTerm}}) {
        ::sigaction(signal, nullptr, earlier);
        if (earlier->sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
    // A signal that came while they were blocked (a parent may block them)
    // arrives now and stops the command before its first step.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

StopSignals::~StopSignals()
{
    ::sigaction(SIGINT, &earlierInt, nullptr);
    ::sigaction(SIGTERM, &earlierTerm, nullptr);
}

int StopSignals::Caught()
{
    return caught.load();
}

std::string SignalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "signal " + std::to_string(signal);
    }
}

} // namespace quilvan::batch
