#pragma once

#include "common/error.h"
#include "common/file_io.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace quilvan {

// How the bytes for a path reach it.
enum class OutputKind {
    Replace, // a regular file, or none yet: a temporary file beside it, renamed over it once complete
    InPlace, // there, but no regular file (a device, a FIFO): opened and written as it is, never replaced
    Stream,  // "-", /dev/stdout, /dev/fd/N: a descriptor this process holds, written as it is
};

struct OutputTarget {
    std::filesystem::path file; // the path, or the file its links lead to
    OutputKind kind = OutputKind::Replace;
    bool exists = false;                                        // Replace: there is a file to replace
    std::filesystem::perms mode = std::filesystem::perms::none; // its permission bits
    int descriptor = -1;                                        // Stream: which one
};

// What writing at path would do. A folder, and a regular file that nobody
// may write (or this user may not), are refused, the Error naming path.
std::expected<OutputTarget, Error> ExamineOutput(const std::string& path);

// One output being written. Its bytes go to a temporary file beside the
// target (or straight into a target that is replaced by no rename); Commit
// puts a complete file in place. Destroyed uncommitted, it removes its
// temporary file, so the target stays as it was. Errors name the path.
class PendingFile {
public:
    // newFileMode: the bits of a file that is not there yet (default: the
    // usual ones, 0666 less the umask); a replaced file keeps its own.
    static std::expected<PendingFile, Error>
    Open(const std::string& path, std::optional<std::filesystem::perms> newFileMode = std::nullopt);

    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    std::expected<void, Error> Write(std::string_view bytes);
    // Everything written is on its way to the target's disk; not yet in place.
    std::expected<void, Error> Close();
    // Closes if need be and renames the temporary file over the target.
    std::expected<void, Error> Commit();

    OutputKind Kind() const { return m_kind; }
    const std::string& Path() const { return m_path; }

private:
    PendingFile() = default;
    void Abandon();

    std::string m_path;
    std::filesystem::path m_target;
    std::string m_temporary; // Replace only
    OutputKind m_kind = OutputKind::Replace;
    int m_descriptor = -1;
    bool m_ownsDescriptor = false;
    bool m_committed = false;
};

// Standard output as the program writes it: buffered, every write checked.
// Whoever writes to standard output goes through this one stream, so that
// what a writer of "-" puts there stays in order with the rest.
std::ostream& StandardOutput();

// Flushes StandardOutput(); a failure of this or of any earlier write comes
// back as "standard output: cannot be written: REASON".
std::expected<void, Error> FlushStandardOutput();

} // namespace quilvan
