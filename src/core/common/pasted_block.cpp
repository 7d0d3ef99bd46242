/*
 * Cuts clipboard text into rows of copied cell texts, which outlive the text passed in, and reads
 * such a cell as a number by settling its decimal sign and leaving grammar and range to
 * TypedNumber.
 */
#include "common/pasted_block.h"

#include "common/text.h"

namespace quilvan {

std::vector<std::vector<std::string>> SplitPastedBlock(std::string_view text)
{
    std::vector<std::vector<std::string>> rows;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        auto& cells = rows.emplace_back();
        // The cell is stored before the tab is tested, so a tab at the end of a line still yields
        // its empty last cell: "a" and a tab give two cells, an empty line gives one.
        for (;;) {
            const std::size_t tab = line.find('\t');
            cells.emplace_back(line.substr(0, tab));
            if (tab == std::string_view::npos)
                break;
            line = line.substr(tab + 1);
        }
    }
    // Blank rows at the end are what a spreadsheet adds after the block.
    while (!rows.empty() && rows.back().size() == 1 && TrimBlanks(rows.back().front()).empty())
        rows.pop_back();
    return rows;
}

std::expected<double, NumberRefusal> PastedNumber(std::string_view text, bool decimalComma, double largest)
{
    if (!decimalComma)
        return TypedNumber(text, largest);
    if (text.find('.') != std::string_view::npos)
        return TrimBlanks(text).empty() ? std::unexpected(NumberRefusal::Empty)
                                        : std::unexpected(NumberRefusal::NotANumber);
    std::string withPoint(text);
    const std::size_t comma = withPoint.find(',');
    if (comma != std::string::npos) {
        // A lone comma becomes the point, "2,5" to "2.5"; a second one, as in "1,2,3", is refused
        // here.
        if (withPoint.find(',', comma + 1) != std::string::npos)
            return std::unexpected(NumberRefusal::NotANumber);
        withPoint[comma] = '.';
    }
    return TypedNumber(withPoint, largest);
}

} // namespace quilvan
