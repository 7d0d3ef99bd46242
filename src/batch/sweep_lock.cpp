#include "batch/sweep_lock.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quilvan::batch {

std::expected<OutDirLock, Error> OutDirLock::Take(const std::string& outDir)
{
    OutDirLock lock;
    lock.m_path = (std::filesystem::path(outDir) / kSweepLockName).string();
    // The sweep before may remove the file between its opening here and the
    // lock: then the lock is on a file no other sweep can find, and it is
    // taken again on the one that is there.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int descriptor = ::open(lock.m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (descriptor < 0)
            return std::unexpected(Error{
                lock.m_path, 0, std::string("cannot be made to hold the folder: ") + std::strerror(errno)});
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int reason = errno;
            ::close(descriptor);
            if (reason == EWOULDBLOCK)
                return std::unexpected(Error{outDir, 0,
                                             "another sweep is writing into this folder (it holds " +
                                                 std::string(kSweepLockName) +
                                                 "); wait for it to end, or give another OUTDIR"});
            return std::unexpected(
                Error{lock.m_path, 0, std::string("cannot be locked: ") + std::strerror(reason)});
        }
        struct stat held {};
        struct stat there {};
        if (::fstat(descriptor, &held) == 0 && ::lstat(lock.m_path.c_str(), &there) == 0 &&
            held.st_dev == there.st_dev && held.st_ino == there.st_ino) {
            lock.m_descriptor = descriptor;
            return lock;
        }
        ::close(descriptor);
    }
    return std::unexpected(Error{lock.m_path, 0, "cannot be locked: it keeps being replaced"});
}

OutDirLock::OutDirLock(OutDirLock&& other) noexcept
    : m_path(std::move(other.m_path)), m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

OutDirLock::~OutDirLock()
{
    if (m_descriptor < 0)
        return;
    // Removed while held, so that no sweep takes the lock on it afterwards.
    ::unlink(m_path.c_str());
    ::close(m_descriptor);
}

} // namespace quilvan::batch
