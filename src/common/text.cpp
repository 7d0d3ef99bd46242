/*
 * Trims blanks and lower-cases ASCII letters without consulting the locale; the trimmed results
 * are views into the caller's characters, valid only as long as those are, while AsciiLower
 * returns its own copy.
 */
#include "common/text.h"

namespace quilvan {

std::string_view TrimLeadingBlanks(std::string_view text)
{
    // A text of nothing but blanks has no first character to keep and yields an empty view.
    const auto first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimTrailingBlanks(std::string_view text)
{
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view TrimBlanks(std::string_view text)
{
    return TrimTrailingBlanks(TrimLeadingBlanks(text));
}

std::string AsciiLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

} // namespace quilvan
