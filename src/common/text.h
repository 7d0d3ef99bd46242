#pragma once

#include <string>
#include <string_view>

namespace quilvan {

// Blank trimming: only the blank (character 32) is removed. A tab is an
// ordinary character everywhere in the system's files.
std::string_view TrimBlanks(std::string_view text);
std::string_view TrimLeadingBlanks(std::string_view text);
std::string_view TrimTrailingBlanks(std::string_view text);

// Lower-cases ASCII letters only; 8-bit bytes above 127 stay as they are.
std::string AsciiLower(std::string_view text);

} // namespace quilvan
