#pragma once

#include <string>

namespace quilvan::batch {

// While one lives, SIGINT and SIGTERM do not end the program at once: the
// signal is noted, and the command that asked for this ends itself at its
// next step, its outputs either whole or kept for --resume. A second signal
// ends the program as the first would have without it.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that came, 0 while none did.
    static int Caught();
};

// "SIGINT", "SIGTERM".
std::string SignalName(int signal);

// The exit status of a program a signal stopped, as a shell reports it.
inline int StoppedStatus(int signal)
{
    return 128 + signal;
}

} // namespace quilvan::batch
