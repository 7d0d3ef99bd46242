#pragma once

#include "budget/engine_output_entries.h"
#include "budget/graph_scale.h"
#include "common/error.h"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan {

// The most years one engine output may hold: one a climate block.
inline constexpr int kMaxEngineYears = 200;

// What one engine output gives: every year's entries, in file order (at
// least one), and the scale computed from each year's.
struct EngineOutput {
    std::vector<EngineOutputEntries> years;
    std::vector<GraphScale> scales;
    // Year 1 again, for the callers that take one year: what the reader of
    // a one-year output gives.
    EngineOutputEntries entries;
    GraphScale scale;
};

// Reads the engine output file at path: one year of 261 items after another,
// each into fresh entries with its scale. The caller replaces its
// EngineOutputEntries and GraphScale with the result only on success, so a
// refused file leaves both as they were. A file that is missing or cannot be
// read, that holds fewer than 261 items, a count of items that is no whole
// number of years, or more than kMaxEngineYears years, is refused with an
// Error naming the file and the count of items it held.
std::expected<EngineOutput, Error> ReadEngineOutput(const std::string& path);

// The first maxItems items of text under list-input rules: an item ends at a
// comma or at a line end (CR LF, LF or a lone CR); an item whose first
// character is a double quote runs to the next double quote on its line,
// without the quotes, and anything between the closing quote and the next
// comma or line end is passed over. An empty line, or nothing between two
// commas or behind a last comma, is an empty item; the line end of the last
// line does not start another item. The views point into text.
std::vector<std::string_view> ReadListItems(std::string_view text, std::size_t maxItems);

// What an item puts into its slot: the at most 30 characters behind its first
// colon (from its start when it has none), without blanks at either end. The
// slot then keeps the first 15 characters.
std::string_view EntryText(std::string_view item);

} // namespace quilvan
