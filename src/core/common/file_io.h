#pragma once

#include "common/error.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quilvan {

// "-" as a file name: standard output where a file is written, standard
// input where one is read. "./-" is the file of that name.
inline constexpr std::string_view kStandardStream = "-";

// What a failure names for "-" read or written.
inline constexpr const char* kStandardInputName = "standard input";
inline constexpr const char* kStandardOutputName = "standard output";

// The whole file as bytes, unchanged; "-" reads standard input to its end.
std::expected<std::string, Error> ReadWholeFile(const std::string& path);

// Creates or replaces the file at path with exactly these bytes. The bytes go
// to a temporary file in the target's folder first, and only a complete,
// flushed file is renamed over the target; on any failure the temporary file
// is removed and an existing file at path is left untouched. A replaced file
// keeps its permission bits; one that nobody may write (no write bit at all)
// is refused. A symbolic link stays: the file it leads to is replaced.
// Only a regular file is replaced: a device or a FIFO is written as it is,
// and "-" (or /dev/stdout, /dev/fd/N) is the stream itself. See PendingFile.
std::expected<void, Error> WriteFileAtomically(const std::string& path, std::string_view bytes);

// The same, where a new file (none at path, or a link's target) gets the
// permission bits newFileMode instead of the usual ones.
std::expected<void, Error> WriteFileAtomically(const std::string& path, std::string_view bytes,
                                               std::optional<std::filesystem::perms> newFileMode);

// Makes way for a file that is written at path only later, so that a run
// that fails leaves no earlier result behind: refuses what
// WriteFileAtomically would refuse (a folder, a read-only file), then removes
// the file; a symbolic link stays and the file it leads to is removed. What
// is not a regular file (a device, a FIFO, a stream) is left where it is.
// Returns the removed file's permission bits, for the file that replaces it.
std::expected<std::optional<std::filesystem::perms>, Error> RemoveForRewrite(const std::string& path);

// Where a chain of symbolic links ends, also when its last file does not
// exist yet; a path that is no link is its own end. Relative link texts are
// taken from the folder of the link that holds them. A writer replaces this
// file, so that a link stays.
std::filesystem::path FinalTarget(const std::string& path);

// Whether two paths name one file: the same path once both are absolute and
// cleaned (links followed), or one file on disk (a hard link, another
// spelling). An output that is its command's input is refused with this.
// "-" is the same only as "-".
bool IsSameFile(const std::string& a, const std::string& b);

// What is said when an output would replace its own input.
inline constexpr const char* kSameFileProblem = "Output file must be different from Input file!";

// Removes a file; a file that is not there, or cannot be removed, is ignored.
void RemoveFileQuietly(const std::string& path);

} // namespace quilvan
