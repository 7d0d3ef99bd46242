#pragma once

#include "common/typed_number.h"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan {

// A block of cells as a spreadsheet puts it on the clipboard: rows end in LF
// or CR LF (the end of the last row is no row of its own), cells are split
// at tabs. Text without any cell gives no rows.
std::vector<std::vector<std::string>> SplitPastedBlock(std::string_view text);

// The number a pasted cell holds, its decimals written as the locale writes
// them. With a point (decimalComma false) it reads as TypedNumber does. With
// a comma, "2,5" is 2.5 and a text holding a point is refused, since a point
// is then a thousands separator ("1.234,5") and would be misread.
std::expected<double, NumberRefusal> PastedNumber(std::string_view text, bool decimalComma,
                                                  double largest = std::numeric_limits<double>::max());

} // namespace quilvan
