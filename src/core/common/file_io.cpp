#include "common/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quilvan {

namespace {

std::string SystemReason(int code)
{
    return code ? std::string(std::strerror(code)) : std::string("unknown error");
}

} // namespace

std::filesystem::path FinalTarget(const std::string& path)
{
    namespace fs = std::filesystem;
    fs::path at(path);
    std::error_code ec;
    // The system's own limit on links followed in one lookup.
    for (int hop = 0; hop < 40 && fs::is_symlink(at, ec); ++hop) {
        const fs::path next = fs::read_symlink(at, ec);
        if (ec)
            break;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at;
}

std::expected<std::string, Error> ReadWholeFile(const std::string& path)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return std::unexpected(Error{path, 0, "is a folder, not a file"});
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::unexpected(Error{path, 0, "cannot be opened: " + SystemReason(errno)});
    // One read of the size the file has now; growing the text chunk by chunk
    // costs more than the reading. Whatever is there beyond it still follows.
    std::string bytes;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    }
    char buffer[65536];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        bytes.append(buffer, got);
        if (got < sizeof buffer)
            break;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::unexpected(Error{path, 0, "cannot be read"});
    return bytes;
}

namespace {

// What a writer replaces at path, once it is known that it may.
struct WriteTarget {
    std::filesystem::path target; // the path, or the file its links lead to
    bool replacing = false;       // a file is there
    std::filesystem::perms mode = std::filesystem::perms::none;
};

std::expected<WriteTarget, Error> ExamineTarget(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    WriteTarget found;
    found.target = FinalTarget(path);
    if (fs::is_directory(found.target, ec))
        return std::unexpected(Error{path, 0, "cannot be written: it is a folder"});
    // A rename replaces a file whatever its own permissions say, so they are
    // asked first: the bits (root may write anything) and, for anyone else,
    // the system.
    const fs::file_status status = fs::status(found.target, ec);
    found.replacing = !ec && fs::exists(status);
    if (found.replacing)
        found.mode = status.permissions() & fs::perms::mask;
    constexpr auto kWriteBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    bool readOnly = found.replacing && (found.mode & kWriteBits) == fs::perms::none;
#ifndef _WIN32
    readOnly = readOnly || (found.replacing && ::access(found.target.c_str(), W_OK) != 0 && errno == EACCES);
#endif
    if (readOnly)
        return std::unexpected(Error{path, 0, "cannot be written: it is read-only"});
    return found;
}

} // namespace

std::expected<std::optional<std::filesystem::perms>, Error> RemoveForRewrite(const std::string& path)
{
    const auto found = ExamineTarget(path);
    if (!found)
        return std::unexpected(found.error());
    if (!found->replacing)
        return std::nullopt;
    std::error_code ec;
    std::filesystem::remove(found->target, ec);
    if (ec)
        return std::unexpected(
            Error{path, 0, "the file of an earlier run cannot be removed: " + ec.message()});
    return found->mode;
}

std::expected<void, Error> WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    return WriteFileAtomically(path, bytes, std::nullopt);
}

std::expected<void, Error>
WriteFileAtomically(const std::string& path, std::string_view bytes,
                    [[maybe_unused]] std::optional<std::filesystem::perms> newFileMode)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto found = ExamineTarget(path);
    if (!found)
        return std::unexpected(found.error());
    const fs::path& target = found->target;
    const bool replacing = found->replacing;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();

#ifndef _WIN32
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return std::unexpected(Error{path, 0, "cannot be created: " + SystemReason(errno)});
    // mkstemp creates the file 0600: a new file gets the usual permissions,
    // a replaced one those it had.
    mode_t mode = 0;
    if (replacing) {
        mode = static_cast<mode_t>(found->mode);
    } else if (newFileMode) {
        mode = static_cast<mode_t>(*newFileMode & fs::perms::mask);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        fs::remove(temporary, ec);
        return std::unexpected(Error{path, 0, "cannot be created: " + SystemReason(errno)});
    }
#else
    temporary = (folder / ("." + target.filename().string() + ".tmp")).string();
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return std::unexpected(Error{path, 0, "cannot be created: " + SystemReason(errno)});
#endif
    auto fail = [&](const std::string& problem) -> std::expected<void, Error> {
        fs::remove(temporary, ec);
        return std::unexpected(Error{path, 0, problem});
    };
    // A full disk can return a short count without an error flag.
    const std::size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    const int writeErrno = errno;
    if (written != bytes.size()) {
        std::fclose(file);
        return fail("cannot be written completely: " + SystemReason(writeErrno));
    }
    if (std::fflush(file) != 0) {
        const int flushErrno = errno;
        std::fclose(file);
        return fail("cannot be written completely: " + SystemReason(flushErrno));
    }
    if (std::fclose(file) != 0)
        return fail("cannot be written completely: " + SystemReason(errno));
    fs::rename(temporary, target, ec);
    if (ec)
        return fail("cannot be replaced: " + ec.message());
    return {};
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    namespace fs = std::filesystem;
    if (a == b)
        return true;
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec)
        return true;
    std::error_code ecA;
    std::error_code ecB;
    const fs::path x = fs::weakly_canonical(fs::absolute(FinalTarget(a), ecA), ecA);
    const fs::path y = fs::weakly_canonical(fs::absolute(FinalTarget(b), ecB), ecB);
    return !ecA && !ecB && !x.empty() && x == y;
}

void RemoveFileQuietly(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

} // namespace quilvan
