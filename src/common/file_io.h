#pragma once

#include "common/error.h"

#include <expected>
#include <string>
#include <string_view>

namespace quilvan {

// The whole file as bytes, unchanged.
std::expected<std::string, Error> ReadWholeFile(const std::string& path);

// Creates or replaces the file at path with exactly these bytes. The bytes go
// to a temporary file in the same folder first, and only a complete, flushed
// file is renamed over the target; on any failure the temporary file is
// removed and an existing file at path is left untouched.
std::expected<void, Error> WriteFileAtomically(const std::string& path, std::string_view bytes);

// Removes a file; a file that is not there, or cannot be removed, is ignored.
void RemoveFileQuietly(const std::string& path);

} // namespace quilvan
