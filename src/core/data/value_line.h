#pragma once

#include "data/input_data_set.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan {

// The data file's lines of values: how they are cut into items, and written
// so that every item comes back in its place.

// Cuts a climate line into n texts (n at most 9): only the blank separates,
// runs of blanks count as one; when the blanks run out the middle fields are
// empty and the rest lands in the last field.
std::vector<std::string> SplitClimateLine(std::string_view line, int n);

// The items of a value line: blanks and commas separate, runs of blanks count
// as one separator, leading and trailing blanks are ignored; an empty line
// gives one empty item.
std::vector<std::string> SplitValueItems(std::string_view line);

// A value line: each text unchanged, the next item starting at the next print
// zone (columns 1, 15, 29, ...) that leaves at least one blank; no line end.
// Where an empty item (blanks only) stands before a filled one, the items,
// without their blanks, are joined by single commas instead, so that
// SplitValueItems gives every one back in its place.
std::string FormatValueLine(std::span<const std::string> items);

// Whether an item holds nothing but blanks.
bool IsEmptyItem(std::string_view item);

// A day row as the reader splits it back (SplitClimateLine): only blanks
// separate there, so an empty cell of a row that holds anything is written
// as "N/A", which reads as missing just as the empty cell did. No line end.
std::string FormatDayRow(const ClimateRow& row);

} // namespace quilvan
