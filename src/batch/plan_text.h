#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan::batch {

// A plan's text as a spreadsheet saves it: its lines and their cells.

// The cells of a line of the plan, each without the blanks and tabs around
// it: a cell in quotes may hold commas, and "" stands for a quote. A quote
// that does not close the cell leaves it as it stands.
void PlanCells(std::string_view line, std::vector<std::string>& cells);

// A line that holds no value: a blank line, or a row of empty cells as a
// spreadsheet exports the rows below its table (",,").
bool HoldsNoValue(std::string_view line);

// The length of the line end at text[end] (0 at the text's end). Lines end
// as the data file reader takes them: CR LF, LF or a lone CR (as old
// spreadsheets export).
std::size_t LineEndLength(std::string_view text, std::size_t end);

// Where the line after the one that holds text[at] begins.
std::size_t NextLineStart(std::string_view text, std::size_t at);

// The lines of a text one after another; a last line without an end is a
// line too.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : m_text(text) {}
    bool Next(std::string_view& line)
    {
        if (m_at >= m_text.size())
            return false;
        auto end = m_text.find_first_of("\r\n", m_at);
        if (end == std::string_view::npos)
            end = m_text.size();
        line = m_text.substr(m_at, end - m_at);
        m_at = end + LineEndLength(m_text, end);
        return true;
    }
    // Where the next line begins.
    std::size_t Position() const { return m_at; }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace quilvan::batch
