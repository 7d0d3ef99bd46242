/*
 * Gathers a result file's text in memory and writes it to a partial file that is renamed over the
 * target at the end, or straight to the target where that cannot be replaced. Examine chooses
 * between the two, and an empty m_partial carries the choice to the other methods. Open must come
 * before the first Flush, and Finish comes last; without it the destructor removes the partial
 * file unless Keep was called.
 */
#include "batch/sweep_out_file.h"

#include "common/file_io.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quilvan::batch {

namespace {

std::string Reason(int code)
{
    return std::strerror(code);
}

} // namespace

std::expected<OutFile, Error> OutFile::Examine(const std::string& path)
{
    const auto target = ExamineOutput(path);
    if (!target)
        return std::unexpected(target.error());
    OutFile file;
    file.m_path = path;
    file.m_target = target->file.string();
    // The partial name is built on the resolved target, not on the path given, so the final rename
    // stays within one folder and leaves a link at the path alone.
    if (target->kind == OutputKind::Replace) {
        file.m_partial = file.m_target + ".partial";
        if (target->exists)
            file.m_mode = target->mode;
    }
    return file;
}

// The source is left with no descriptor and marked done and unopened, so its destructor neither
// closes nor removes what now belongs to the new object.
OutFile::OutFile(OutFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_target(std::move(other.m_target)),
      m_partial(std::move(other.m_partial)), m_mode(other.m_mode), m_inPlace(std::move(other.m_inPlace)),
      m_pending(std::move(other.m_pending)), m_descriptor(std::exchange(other.m_descriptor, -1)),
      m_done(std::exchange(other.m_done, true)), m_keep(other.m_keep),
      m_opened(std::exchange(other.m_opened, false))
{
}

// Text still in m_pending is dropped, not written, so a kept partial file holds only what was
// flushed.
OutFile::~OutFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    // Only a partial file of this sweep's own: a refused --resume leaves the one it found.
    if (m_opened && !m_done && !m_keep)
        RemoveFileQuietly(m_partial);
}

std::expected<void, Error> OutFile::Open(std::optional<std::uint64_t> keepBytes)
{
    if (InPlace()) {
        auto file = PendingFile::Open(m_path);
        if (!file)
            return std::unexpected(file.error());
        m_inPlace.emplace(std::move(*file));
        return {};
    }
    // With keepBytes the old content must survive the open, so it is cut afterwards: a file of
    // 9000 bytes kept to 8192 loses 808, and O_APPEND puts the next write at the new end.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (keepBytes ? O_APPEND : O_TRUNC);
    m_descriptor = ::open(m_partial.c_str(), flags, 0666);
    if (m_descriptor < 0)
        return std::unexpected(Error{m_partial, 0, "cannot be written: " + Reason(errno)});
    m_opened = true;
    if (keepBytes && ::ftruncate(m_descriptor, static_cast<off_t>(*keepBytes)) != 0)
        return std::unexpected(Error{m_partial, 0, "cannot be cut to the runs kept: " + Reason(errno)});
    // It becomes the file, so it has the mode the file had from the start.
    if (m_mode)
        ::fchmod(m_descriptor, static_cast<mode_t>(*m_mode));
    return {};
}

std::expected<void, Error> OutFile::ClearEarlier()
{
    if (InPlace())
        return {};
    if (auto removed = RemoveForRewrite(m_path); !removed)
        return std::unexpected(removed.error());
    return {};
}

std::expected<void, Error> OutFile::Flush()
{
    std::string_view bytes = m_pending;
    if (m_inPlace) {
        auto written = m_inPlace->Write(bytes);
        m_pending.clear();
        return written;
    }
    // One write may take only part of the text: if 4096 of 10000 bytes go, the loop goes on with
    // the other 5904.
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_descriptor, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so a full disk is reported for it.
            const int reason = n < 0 ? errno : ENOSPC;
            m_pending.clear();
            return std::unexpected(Error{m_partial, 0, "cannot be written: " + Reason(reason)});
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    m_pending.clear();
    return {};
}

std::expected<void, Error> OutFile::Finish()
{
    if (auto flushed = Flush(); !flushed)
        return flushed;
    if (m_inPlace) {
        auto committed = m_inPlace->Commit();
        m_done = committed.has_value();
        return committed;
    }
    // The descriptor is given up whatever close returns, so the destructor cannot close the same
    // number twice. errno is saved at once, before another call can change it.
    const int closed = ::close(m_descriptor);
    const int reason = errno;
    m_descriptor = -1;
    if (closed != 0 && reason != EINTR)
        return std::unexpected(Error{m_partial, 0, "cannot be written: " + Reason(reason)});
    std::error_code ec;
    std::filesystem::rename(m_partial, m_target, ec);
    if (ec)
        return std::unexpected(Error{m_path, 0, "cannot be written: " + ec.message()});
    m_done = true;
    return {};
}

} // namespace quilvan::batch
