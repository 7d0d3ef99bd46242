#pragma once

#include "common/error.h"

#include <expected>
#include <string>

namespace quilvan::batch {

// The name of the lock file a sweep holds in its OUTDIR.
inline constexpr const char* kSweepLockName = ".sweep.lock";

// OUTDIR held by one sweep from its first look at the folder to its last
// file: two sweeps (or two shards) given one folder would write one partial
// file between them. The lock is the system's (flock), so a sweep that was
// killed holds nothing; the file goes with the sweep that made it.
class OutDirLock {
public:
    // Refuses at once, naming the folder, when another sweep holds it.
    static std::expected<OutDirLock, Error> Take(const std::string& outDir);

    OutDirLock(OutDirLock&& other) noexcept;
    OutDirLock& operator=(OutDirLock&&) = delete;
    OutDirLock(const OutDirLock&) = delete;
    ~OutDirLock();

    const std::string& Path() const { return m_path; }

private:
    OutDirLock() = default;

    std::string m_path;
    int m_descriptor = -1;
};

} // namespace quilvan::batch
