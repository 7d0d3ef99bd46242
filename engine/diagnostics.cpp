/*
 * Builds the text of error and warning lines and collects a run's warnings in the order they
 * arose. The list is kept whole; only PrintedLines shortens it.
 */
#include "diagnostics.h"

#include <algorithm>
#include <cstdio>

namespace quilvan {

std::string MessageCode(char letter, int code)
{
    char buffer[16];
    // Pads with zeros to three digits: 'W' and 7 give W007.
    std::snprintf(buffer, sizeof buffer, "%c%03d", letter, code);
    return buffer;
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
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
    const std::size_t shown = std::min<std::size_t>(m_lines.size(), kPrintedWarnings);
    lines.assign(m_lines.begin(), m_lines.begin() + static_cast<std::ptrdiff_t>(shown));
    // The extra line counts only what was left out, so a list exactly at the limit gets none.
    if (m_lines.size() > shown)
        lines.push_back("cquilvan: warning " + MessageCode('W', 900) + ": " +
                        std::to_string(m_lines.size() - shown) + " further warnings not shown");
    return lines;
}

} // namespace quilvan
