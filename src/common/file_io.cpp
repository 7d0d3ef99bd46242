/*
 * Reads whole files into memory and replaces files so that the target changes only once its new
 * bytes are complete. WriteFileAtomically fills a temporary file in the target's folder, flushes
 * and closes it, and then renames it over the target; a failure before the rename leaves the old
 * target as it was. Problems come back as an Error with the path and a reason.
 */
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

// A short write may set no errno, and strerror(0) would then describe a success.
std::string SystemReason(int code)
{
    return code ? std::string(std::strerror(code)) : std::string("unknown error");
}

} // namespace

std::expected<std::string, Error> ReadWholeFile(const std::string& path)
{
    std::error_code ec;
    // On POSIX systems fopen can open a folder for reading and only the read fails, so this is
    // asked first to give a clear message.
    if (std::filesystem::is_directory(path, ec))
        return std::unexpected(Error{path, 0, "is a folder, not a file"});
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::unexpected(Error{path, 0, "cannot be opened: " + SystemReason(errno)});
    // One read of the size the file has now; growing the text chunk by chunk
    // costs more than the reading. Whatever is there beyond it still follows.
    std::string bytes;
    // The size is only a hint: where it is 0 or cannot be told, as for a pipe, the loop below
    // reads everything.
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        // Cuts the text to what really came, in case the file has become shorter since its size
        // was asked.
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    }
    char buffer[65536];
    for (;;) {
        // A count below the buffer's size means the end or an error. 70000 bytes of unknown size
        // come as 65536 and then 4464, which ends the loop.
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        bytes.append(buffer, got);
        if (got < sizeof buffer)
            break;
    }
    // Asked before fclose, after which the stream may no longer be used.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::unexpected(Error{path, 0, "cannot be read"});
    return bytes;
}

std::expected<void, Error> WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    if (fs::is_directory(target, ec))
        return std::unexpected(Error{path, 0, "cannot be written: it is a folder"});
    // The temporary file lies in the target's own folder because a rename cannot cross file
    // systems. A bare name has no parent path and gets ".".
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();

#ifndef _WIN32
    // mkstemp creates the file and writes its unique name over the six X's in place, so temporary
    // holds the real name from here on.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return std::unexpected(Error{path, 0, "cannot be created: " + SystemReason(errno)});
    // mkstemp creates the file 0600; give it the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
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
    // Does not close the file, so callers do that first; Windows would not remove it while it is
    // open.
    auto fail = [&](const std::string& problem) -> std::expected<void, Error> {
        fs::remove(temporary, ec);
        return std::unexpected(Error{path, 0, problem});
    };
    // A full disk can return a short count without an error flag.
    const std::size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Saved at once, since fclose may change errno before the message is made.
    const int writeErrno = errno;
    if (written != bytes.size()) {
        std::fclose(file);
        return fail("cannot be written completely: " + SystemReason(writeErrno));
    }
    // fwrite may have left bytes in the stream's buffer, so a full disk can first show here.
    if (std::fflush(file) != 0) {
        const int flushErrno = errno;
        std::fclose(file);
        return fail("cannot be written completely: " + SystemReason(flushErrno));
    }
    // Closing can still report a failed write, so the rename waits for it. The stream is gone even
    // when this fails and must not be closed again.
    if (std::fclose(file) != 0)
        return fail("cannot be written completely: " + SystemReason(errno));
    // Takes the place of an existing target, so no separate removal is needed and there is no
    // moment without a file in between on POSIX systems.
    fs::rename(temporary, target, ec);
    if (ec)
        return fail("cannot be replaced: " + ec.message());
    return {};
}

void RemoveFileQuietly(const std::string& path)
{
    // With an error code remove does not throw, and the code is dropped: a missing file and a
    // failed removal both pass in silence.
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

} // namespace quilvan
