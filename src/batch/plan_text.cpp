/*
 * Splits a plan's text into lines and its lines into cells. PlanCells tries each cell as a quoted
 * one and falls back to a plain cut at the next comma; HoldsNoValue builds on it, and
 * NextLineStart on LineEndLength. None of them keeps state between calls.
 */
#include "batch/plan_text.h"

#include <algorithm>

namespace quilvan::batch {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A spreadsheet may pad its cells with tabs as well as blanks.
std::string_view TrimCell(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::size_t SkipBlanks(std::string_view line, std::size_t from)
{
    while (from < line.size() && IsBlank(line[from]))
        ++from;
    return from;
}

} // namespace

// Refills cells, dropping what they held. An empty line gives one empty cell, and "a," gives two,
// the second empty.
void PlanCells(std::string_view line, std::vector<std::string>& cells)
{
    cells.clear();
    for (std::size_t start = 0;;) {
        const std::size_t first = SkipBlanks(line, start);
        if (first < line.size() && line[first] == '"') {
            std::string text;
            std::size_t k = first + 1;
            for (; k < line.size(); ++k) {
                // A quote closes the cell unless another follows; of such a pair one is kept and
                // the other skipped.
                if (line[k] == '"' && (k + 1 >= line.size() || line[k + 1] != '"'))
                    break;
                text += line[k];
                if (line[k] == '"')
                    ++k;
            }
            // Only blanks may stand between the closing quote and the comma or the line's end.
            // Otherwise the cell is read again as plain text, so "a"b,c gives "a"b, quotes and
            // all, and c. npos marks a quote that never closed.
            const std::size_t after = k < line.size() ? SkipBlanks(line, k + 1) : std::string_view::npos;
            if (after == line.size() || (after < line.size() && line[after] == ',')) {
                cells.push_back(std::move(text));
                if (after == line.size())
                    return;
                start = after + 1;
                continue;
            }
        }
        const auto comma = line.find(',', start);
        cells.emplace_back(TrimCell(line.substr(start, comma - start)));
        if (comma == std::string_view::npos)
            return;
        start = comma + 1;
    }
}

bool HoldsNoValue(std::string_view line)
{
    // Settles most lines without building cells: any other character is a value. What remains
    // needs the split, as """" holds a quote.
    if (line.find_first_not_of(" \t,\"") != std::string_view::npos)
        return false;
    std::vector<std::string> cells;
    PlanCells(line, cells);
    return std::ranges::all_of(cells, &std::string::empty);
}

// end must be at a line end or at the text's end; the character itself is not checked.
std::size_t LineEndLength(std::string_view text, std::size_t end)
{
    if (end >= text.size())
        return 0;
    return text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
}

// For "a\r\nb" and at 0 this is 3; without a line end it is the text's size.
std::size_t NextLineStart(std::string_view text, std::size_t at)
{
    const auto end = text.find_first_of("\r\n", at);
    return end == std::string_view::npos ? text.size() : end + LineEndLength(text, end);
}

} // namespace quilvan::batch
