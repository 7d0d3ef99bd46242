#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quilvan {

// Blank trimming: only the blank (character 32) is removed. A tab is an
// ordinary character everywhere in the system's files.
std::string_view TrimBlanks(std::string_view text);
std::string_view TrimLeadingBlanks(std::string_view text);
std::string_view TrimTrailingBlanks(std::string_view text);

// The text cut into lines: CR LF, LF and a lone CR each end a line; a last
// line without an end is a line too, an empty text has none.
std::vector<std::string_view> SplitLines(std::string_view text);

// The text without a UTF-8 byte order mark at its start. Editors put one
// there; it is no part of the first value.
std::string_view SkipByteOrderMark(std::string_view text);

// Lower-cases ASCII letters only; 8-bit bytes above 127 stay as they are.
std::string AsciiLower(std::string_view text);

} // namespace quilvan
