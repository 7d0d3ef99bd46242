/*
 * Finds out what an output name leads to and writes to it in the way that suits it. ExamineOutput
 * sorts a name into a stream the process already holds, a device or FIFO to be written in place,
 * or a file to be replaced, and PendingFile::Open acts on the answer. For a file, the bytes go to
 * a temporary beside the target, and Commit closes it and renames it over the target; an object
 * dropped before that removes the temporary and leaves the target as it was. What goes to standard
 * output passes through one buffer shared by the whole program, which also keeps the first
 * failure, so FlushStandardOutput has to run before the outcome is known.
 */
#include "common/output_file.h"

#include "common/file_io.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <streambuf>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#else
#include <io.h>
#endif

namespace quilvan {

namespace {

namespace fs = std::filesystem;

constexpr int kStandardOutputDescriptor = 1;

std::string SystemReason(int code)
{
    return code ? std::string(std::strerror(code)) : std::string("unknown error");
}

#ifndef _WIN32
// Writes all of bytes, going on after a short count; the errno of a
// failure, 0 on success. A full disk may return a short count first and
// the error only on the next call.
int WriteAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A count of 0 would leave bytes as long as before and the loop without an end, so it is
        // reported as a full disk.
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// The descriptor a name of this process's own open files stands for:
// /dev/stdout, /dev/fd/3, /proc/self/fd/1. Such a name leads through a link
// that is no path (a pipe has none), and opening it anew would lose where
// the stream stands (a file opened for appending), so it is written as the
// descriptor it is.
std::optional<int> OwnDescriptorNamed(const fs::path& at)
{
    std::error_code ec;
    // Normalizing works on the text alone and follows no link, so "/dev/./stdout" is recognized
    // while the name is still a name.
    const std::string name = fs::absolute(at, ec).lexically_normal().string();
    if (ec)
        return std::nullopt;
    if (name == "/dev/stdin")
        return 0;
    if (name == "/dev/stdout")
        return 1;
    if (name == "/dev/stderr")
        return 2;
    // With a process number in the path, only this process's own number counts; another process's
    // descriptors mean nothing here.
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (const std::string_view folder : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
                                          std::string_view("/proc/thread-self/fd/"), std::string_view(own)}) {
        if (!name.starts_with(folder))
            continue;
        const std::string_view digits = std::string_view(name).substr(folder.size());
        int descriptor = -1;
        const auto [end, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), descriptor);
        // The digits must fill the rest of the name: "/dev/fd/3" gives 3, while "/dev/fd/3x" stops
        // early and is treated as an ordinary path.
        if (problem == std::errc() && end == digits.data() + digits.size() && !digits.empty())
            return descriptor;
    }
    return std::nullopt;
}
#endif

// Standard output's buffer: written with the system's own calls so that
// the reason of a failure is kept, and after a failure nothing more is
// written (a stream that lost bytes in the middle must not go on).
class StandardOutputBuffer final : public std::streambuf {
public:
    StandardOutputBuffer() { setp(m_buffer, m_buffer + sizeof m_buffer); }
    int Failure() const { return m_failure; }

protected:
    // Called when the buffer is full. Drain empties it first, so there is room for c; an eof in
    // place of c asks only for the draining, and not_eof then turns it into a value that does not
    // read as failure.
    int_type overflow(int_type c) override
    {
        if (Drain() != 0)
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() == 0 ? 0 : -1; }

private:
    int Drain()
    {
        const std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        // The put area is reset before the failure is looked at, so after a failure the pending
        // bytes are dropped and the buffer can still take more. The view in pending stays valid,
        // since setp moves pointers and leaves the bytes alone.
        setp(m_buffer, m_buffer + sizeof m_buffer);
        if (m_failure != 0 || pending.empty())
            return m_failure;
#ifndef _WIN32
        m_failure = WriteAll(kStandardOutputDescriptor, pending);
#else
        if (std::fwrite(pending.data(), 1, pending.size(), stdout) != pending.size() ||
            std::fflush(stdout) != 0)
            m_failure = errno ? errno : EIO;
#endif
        return m_failure;
    }

    char m_buffer[65536];
    // The errno of the first failure, 0 while there is none. It is not reset, and that is what
    // stops later writes.
    int m_failure = 0;
};

StandardOutputBuffer& StandardOutputBufferOfProgram()
{
    static StandardOutputBuffer buffer;
    return buffer;
}

Error StandardOutputError(int code)
{
    return Error{kStandardOutputName, 0, "cannot be written: " + SystemReason(code)};
}

} // namespace

// Neither the stream nor its buffer flushes when destroyed at exit, so the last bytes go out only
// through a flush made before then.
std::ostream& StandardOutput()
{
    static std::ostream stream(&StandardOutputBufferOfProgram());
    return stream;
}

// The outcome is read from the buffer, which knows the reason, and not from the stream's state,
// which is cleared. Clearing does not resume the output: the buffer keeps its failure, and each
// later flush reports it again.
std::expected<void, Error> FlushStandardOutput()
{
    StandardOutput().flush();
    StandardOutput().clear();
    if (const int failure = StandardOutputBufferOfProgram().Failure(); failure != 0)
        return std::unexpected(StandardOutputError(failure));
    return {};
}

// Only looks, and opens or changes nothing. Links are followed by hand, one at a time, so that a
// link to one of the process's own descriptors is noticed on the way (out.txt leading to
// /dev/stdout gives descriptor 1), and so that a later rename replaces the file at the end and not
// the link.
std::expected<OutputTarget, Error> ExamineOutput(const std::string& path)
{
    OutputTarget found;
    if (path == kStandardStream) {
        found.file = path;
        found.kind = OutputKind::Stream;
        found.descriptor = kStandardOutputDescriptor;
        return found;
    }
    std::error_code ec;
    fs::path at(path);
    // The system's own limit on links followed in one lookup.
    for (int hop = 0; hop < 40; ++hop) {
#ifndef _WIN32
        if (const auto descriptor = OwnDescriptorNamed(at)) {
            found.file = at;
            found.kind = OutputKind::Stream;
            found.descriptor = *descriptor;
            return found;
        }
#endif
        if (!fs::is_symlink(at, ec))
            break;
        const fs::path next = fs::read_symlink(at, ec);
        if (ec)
            break;
        // A relative link counts from the folder the link is in: "a/b" pointing to "c" leads to
        // "a/c".
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    found.file = at;
    struct stat status {};
    // Any failure of stat is taken as a new file; if the folder is missing, creating the temporary
    // fails later and gives the reason.
    if (::stat(at.string().c_str(), &status) != 0)
        return found; // a new file
    found.exists = true;
    found.mode = static_cast<fs::perms>(status.st_mode) & fs::perms::mask;
    if (S_ISDIR(status.st_mode))
        return std::unexpected(Error{path, 0, "cannot be written: it is a folder"});
    // A rename would put a plain file where the device or FIFO stood, so these are written in
    // place.
    if (!S_ISREG(status.st_mode)) {
        found.kind = OutputKind::InPlace;
        return found;
    }
    // A rename replaces a file whatever its own permissions say, so they are
    // asked first: the bits (root may write anything) and, for anyone else,
    // the system.
    constexpr auto kWriteBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    bool readOnly = (found.mode & kWriteBits) == fs::perms::none;
#ifndef _WIN32
    // Only EACCES means read-only here; other failures are left for the later steps to report.
    readOnly = readOnly || (::access(at.c_str(), W_OK) != 0 && errno == EACCES);
#endif
    if (readOnly)
        return std::unexpected(Error{path, 0, "cannot be written: it is read-only"});
    return found;
}

// newFileMode matters only for a file that does not exist yet; a replaced file keeps the mode it
// had. m_path keeps the name as the caller gave it, for messages, while m_target is where its
// links lead.
std::expected<PendingFile, Error> PendingFile::Open(const std::string& path,
                                                    std::optional<fs::perms> newFileMode)
{
    const auto found = ExamineOutput(path);
    if (!found)
        return std::unexpected(found.error());
    PendingFile file;
    file.m_path = path;
    file.m_target = found->file;
    file.m_kind = found->kind;
    // The descriptor is borrowed and not marked as owned, so Close and Abandon let go of it
    // without closing it.
    if (found->kind == OutputKind::Stream) {
        file.m_descriptor = found->descriptor;
        return file;
    }
#ifndef _WIN32
    if (found->kind == OutputKind::InPlace) {
        // Not truncated: a device or a FIFO has nothing to truncate.
        file.m_descriptor = ::open(found->file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (file.m_descriptor < 0)
            return std::unexpected(Error{path, 0, "cannot be written: " + SystemReason(errno)});
        file.m_ownsDescriptor = true;
        return file;
    }
    // The temporary lies in the target's own folder because a rename does not work across file
    // systems. "out/run.txt" gives "out/.run.txt.XXXXXX", and mkstemp writes the name it chose
    // over the X's.
    const fs::path folder = found->file.has_parent_path() ? found->file.parent_path() : fs::path(".");
    file.m_temporary = (folder / ("." + found->file.filename().string() + ".XXXXXX")).string();
    file.m_descriptor = ::mkstemp(file.m_temporary.data());
    if (file.m_descriptor < 0) {
        // No file was made, so the name is cleared to keep Abandon from removing anything under
        // it.
        file.m_temporary.clear();
        return std::unexpected(Error{path, 0, "cannot be created: " + SystemReason(errno)});
    }
    file.m_ownsDescriptor = true;
    ::fcntl(file.m_descriptor, F_SETFD, FD_CLOEXEC);
    // mkstemp creates the file 0600: a new file gets the usual permissions,
    // a replaced one those it had.
    mode_t mode = 0;
    if (found->exists) {
        mode = static_cast<mode_t>(found->mode);
    } else if (newFileMode) {
        mode = static_cast<mode_t>(*newFileMode & fs::perms::mask);
    } else {
        // The mask can be read only by setting it, so it is put back at once. fchmod does not
        // apply it, hence the sum by hand: a mask of 022 gives 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(file.m_descriptor, mode);
#else
    (void)newFileMode;
    const fs::path folder = found->file.has_parent_path() ? found->file.parent_path() : fs::path(".");
    // The name is fixed here, and _O_TRUNC empties a temporary left over from an earlier run.
    file.m_temporary = (folder / ("." + found->file.filename().string() + ".tmp")).string();
    file.m_descriptor =
        ::_open(file.m_temporary.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (file.m_descriptor < 0) {
        file.m_temporary.clear();
        return std::unexpected(Error{path, 0, "cannot be created: " + SystemReason(errno)});
    }
    file.m_ownsDescriptor = true;
#endif
    return file;
}

// The source is left with no descriptor and an empty temporary name, so its destructor neither
// closes nor removes what now belongs to this object.
PendingFile::PendingFile(PendingFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_target(std::move(other.m_target)),
      m_temporary(std::exchange(other.m_temporary, {})), m_kind(other.m_kind),
      m_descriptor(std::exchange(other.m_descriptor, -1)),
      m_ownsDescriptor(std::exchange(other.m_ownsDescriptor, false)), m_committed(other.m_committed)
{
}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept
{
    if (this != &other) {
        // The file held so far is given up first, or its descriptor and temporary would be left
        // behind. The self-check above keeps an object from abandoning its own file.
        Abandon();
        m_path = std::move(other.m_path);
        m_target = std::move(other.m_target);
        m_temporary = std::exchange(other.m_temporary, {});
        m_kind = other.m_kind;
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_ownsDescriptor = std::exchange(other.m_ownsDescriptor, false);
        m_committed = other.m_committed;
    }
    return *this;
}

PendingFile::~PendingFile()
{
    Abandon();
}

// Closes before removing, since Windows does not as a rule remove a file that is still open. After
// Commit the temporary's name is empty, so nothing is removed; calling this again does nothing.
void PendingFile::Abandon()
{
    if (m_ownsDescriptor && m_descriptor >= 0) {
#ifndef _WIN32
        ::close(m_descriptor);
#else
        ::_close(m_descriptor);
#endif
    }
    m_descriptor = -1;
    m_ownsDescriptor = false;
    if (!m_temporary.empty() && !m_committed)
        RemoveFileQuietly(m_temporary);
    m_temporary.clear();
}

std::expected<void, Error> PendingFile::Write(std::string_view bytes)
{
    // Descriptor 1 goes through the shared buffer under whatever name it was opened, so its bytes
    // keep their order with those written to StandardOutput() directly. Success means only that
    // they were taken; a failure may show first in Close.
    if (m_kind == OutputKind::Stream && m_descriptor == kStandardOutputDescriptor) {
        StandardOutput().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (const int failure = StandardOutputBufferOfProgram().Failure(); failure != 0)
            return std::unexpected(Error{m_path == kStandardStream ? kStandardOutputName : m_path, 0,
                                         "cannot be written: " + SystemReason(failure)});
        return {};
    }
    if (m_descriptor < 0)
        return std::unexpected(Error{m_path, 0, "cannot be written: it is closed"});
#ifndef _WIN32
    const int failure = WriteAll(m_descriptor, bytes);
#else
    const int failure = ::_write(m_descriptor, bytes.data(), static_cast<unsigned>(bytes.size())) ==
                                static_cast<int>(bytes.size())
                            ? 0
                            : (errno ? errno : ENOSPC);
#endif
    if (failure != 0)
        return std::unexpected(
            Error{m_path, 0,
                  (m_kind == OutputKind::Replace ? "cannot be written completely: " : "cannot be written: ") +
                      SystemReason(failure)});
    return {};
}

// Standard output is flushed but stays open for the rest of the program. A second call finds no
// descriptor and succeeds.
std::expected<void, Error> PendingFile::Close()
{
    if (m_kind == OutputKind::Stream && m_descriptor == kStandardOutputDescriptor) {
        m_descriptor = -1;
        if (auto flushed = FlushStandardOutput(); !flushed)
            return std::unexpected(
                Error{m_path == kStandardStream ? kStandardOutputName : m_path, 0, flushed.error().problem});
        return {};
    }
    if (!m_ownsDescriptor || m_descriptor < 0) {
        m_descriptor = -1;
        return {};
    }
#ifndef _WIN32
    const int closed = ::close(m_descriptor);
#else
    const int closed = ::_close(m_descriptor);
#endif
    // errno is saved before other calls can change it. The descriptor counts as gone even when
    // close fails, since closing the same number again could hit a file opened in the meantime.
    const int reason = errno;
    m_descriptor = -1;
    m_ownsDescriptor = false;
    // A network file system may report a failed write only here.
    if (closed != 0 && reason != EINTR)
        return std::unexpected(Error{m_path, 0, "cannot be written completely: " + SystemReason(reason)});
    return {};
}

std::expected<void, Error> PendingFile::Commit()
{
    // Closing comes before the rename, so a write error reported only on closing stops the
    // replacement and the old file stays.
    if (m_descriptor >= 0)
        if (auto closed = Close(); !closed)
            return closed;
    if (m_kind != OutputKind::Replace || m_committed)
        return {};
    std::error_code ec;
    // On POSIX systems the rename swaps the file in one step: a reader opening the path gets the
    // old content or the new, not a mixture. If it fails, m_temporary keeps its name and the
    // destructor removes the file.
    fs::rename(m_temporary, m_target, ec);
    if (ec)
        return std::unexpected(Error{m_path, 0, "cannot be replaced: " + ec.message()});
    m_committed = true;
    m_temporary.clear();
    return {};
}

std::expected<void, Error> WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    return WriteFileAtomically(path, bytes, std::nullopt);
}

std::expected<void, Error> WriteFileAtomically(const std::string& path, std::string_view bytes,
                                               std::optional<fs::perms> newFileMode)
{
    auto file = PendingFile::Open(path, newFileMode);
    if (!file)
        return std::unexpected(file.error());
    // Commit does not know of a failed Write, so a caller must return without it, as here; the
    // destructor then removes the temporary.
    if (auto written = file->Write(bytes); !written)
        return written;
    return file->Commit();
}

// Returns the mode of the file it removed, to be handed on as newFileMode: once the file is gone,
// Open can no longer see that it was 0640, say. An empty result means that nothing was removed.
// For a link, the file it leads to goes and the link stays.
std::expected<std::optional<fs::perms>, Error> RemoveForRewrite(const std::string& path)
{
    const auto found = ExamineOutput(path);
    if (!found)
        return std::unexpected(found.error());
    // A device, a FIFO or a stream is written as it is, never removed.
    if (found->kind != OutputKind::Replace || !found->exists)
        return std::nullopt;
    std::error_code ec;
    fs::remove(found->file, ec);
    if (ec)
        return std::unexpected(
            Error{path, 0, "the file of an earlier run cannot be removed: " + ec.message()});
    return found->mode;
}

} // namespace quilvan
