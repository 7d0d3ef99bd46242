/*
 * Reads whole files or standard input, tells whether two names lead to one file, follows symbolic
 * links and removes files. Filesystem calls take an error_code instead of throwing, and a failed
 * read comes back as an Error naming its source.
 */
#include "common/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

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
        // A link /a/l holding ../b gives /a/../b; the path is not cleaned here. A cycle of links
        // ends at the hop limit with whatever path was reached.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at;
}

std::expected<std::string, Error> ReadWholeFile(const std::string& path)
{
    std::error_code ec;
    const bool standardInput = path == kStandardStream;
    if (!standardInput && std::filesystem::is_directory(path, ec))
        return std::unexpected(Error{path, 0, "is a folder, not a file"});
    std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (!file)
        return std::unexpected(Error{path, 0, "cannot be opened: " + SystemReason(errno)});
    // One read of the size the file has now; growing the text chunk by chunk
    // costs more than the reading. Whatever is there beyond it still follows.
    std::string bytes;
    const auto size = standardInput ? 0 : std::filesystem::file_size(path, ec);
    // The size is only a first guess. If it cannot be had, the loop below reads everything; if
    // fewer bytes arrive, the text is cut back to them.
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
    // errno is saved before clearerr or fclose can change it.
    const int reason = std::ferror(file) ? errno : 0;
    const bool failed = std::ferror(file) != 0;
    if (standardInput)
        std::clearerr(file);
    else
        std::fclose(file);
    if (failed)
        return std::unexpected(
            Error{standardInput ? kStandardInputName : path, 0, "cannot be read: " + SystemReason(reason)});
    return bytes;
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    namespace fs = std::filesystem;
    if (a == b)
        return true;
    if (a == kStandardStream || b == kStandardStream)
        return false;
    std::error_code ec;
    // This finds hard links, but needs the files to exist; otherwise the resolved paths are
    // compared below.
    if (fs::equivalent(a, b, ec) && !ec)
        return true;
    std::error_code ecA;
    std::error_code ecB;
    const fs::path x = fs::weakly_canonical(fs::absolute(FinalTarget(a), ecA), ecA);
    const fs::path y = fs::weakly_canonical(fs::absolute(FinalTarget(b), ecB), ecB);
    // A path that could not be resolved counts as different.
    return !ecA && !ecB && !x.empty() && x == y;
}

void RemoveFileQuietly(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

} // namespace quilvan
