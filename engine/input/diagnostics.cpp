/*
 * Formats the engine's error and warning lines, quoting input values at a bounded length, and
 * stores a run's warnings. Storage is not limited; the limit applies when the lines are printed.
 */
#include "input/diagnostics.h"

#include <algorithm>
#include <cstdio>

namespace quilvan {

std::string MessageCode(char letter, int code)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%c%03d", letter, code);
    return buffer;
}

std::string Quoted(std::string_view text)
{
    if (text.size() <= kQuotedLength)
        return "\"" + std::string(text) + "\"";
    // A 200 MB title must not become a 200 MB message line. The cut steps
    // back out of a UTF-8 sequence rather than split a character.
    std::size_t cut = kQuotedLength;
    // Bytes of the form 10xxxxxx continue a character. Three steps suffice because UTF-8 uses at
    // most four bytes for one, and text[cut] exists since the text is longer than the cut.
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    return "\"" + std::string(text.substr(0, cut)) + "...\"";
}

std::string EngineFailure::Line() const
{
    return "cquilvan: error " + MessageCode('E', code) + ": " + text;
}

void Diagnostics::Warn(int code, std::string text)
{
    m_lines.push_back("cquilvan: warning " + MessageCode('W', code) + ": " + text);
}

std::vector<std::string> Diagnostics::PrintedLines() const
{
    std::vector<std::string> lines;
    // With 53 warnings stored, 50 are shown and the closing line counts 3.
    const std::size_t shown = std::min<std::size_t>(m_lines.size(), kPrintedWarnings);
    lines.assign(m_lines.begin(), m_lines.begin() + static_cast<std::ptrdiff_t>(shown));
    if (m_lines.size() > shown)
        lines.push_back("cquilvan: warning " + MessageCode('W', 900) + ": " +
                        std::to_string(m_lines.size() - shown) + " further warnings not shown");
    return lines;
}

} // namespace quilvan
