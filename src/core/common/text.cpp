/*
 * Cuts and trims text by handing out views into the caller's own characters, so those must outlive
 * the results; AsciiLower alone returns a fresh copy.
 */
#include "common/text.h"

namespace quilvan {

std::string_view TrimLeadingBlanks(std::string_view text)
{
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

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(text.substr(start, i - start));
            // CR LF is stepped over as one line end; taken singly, the LF would add an empty line
            // after each CR LF.
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // Only characters after the last line end make a further line: "a" and an LF give one line,
    // not two.
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

std::string_view SkipByteOrderMark(std::string_view text)
{
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    return text.starts_with(kMark) ? text.substr(kMark.size()) : text;
}

std::string AsciiLower(std::string_view text)
{
    std::string lower(text);
    // Plain range tests keep the result independent of the locale.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

} // namespace quilvan
