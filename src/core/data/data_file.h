#pragma once

#include "common/error.h"
#include "data/data_fields.h"
#include "data/input_data_set.h"
#include "data/month_lengths.h"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan {

// Reads the data file at path into dataSet. On success every field the file
// carries is replaced (numbers reformatted), the water constants are set to
// their built-in values, and the count of non-empty climate lines stored
// (ClimateLineCount) is returned; ClimateLines and ClimateTable entries beyond
// that count keep what they held. A file that cannot be opened, ends before
// the potential line, holds a layer count above 5 or one that is no number,
// or holds a climate block of more than kLastDayLine (369) non-empty lines or
// more than kMaxClimateBlocks blocks is refused with an Error naming the
// file, the line (and the block) and the problem, and dataSet is then left
// exactly as it was. A further block begins at a line followed by a
// month-length line (IsMonthLengthLine) once the block before it holds its
// title and month-length line; blocks 2.. replace FurtherClimateBlocks, and
// the count returned is block 1's. Lines may end in CR LF, LF or a lone CR.
std::expected<int, Error> ReadDataFile(const std::string& path, InputDataSet& dataSet);

// The file's bytes for dataSet with the given day rows (the climate grid's
// data rows, each six texts, in grid order). Every line ends in CR LF. An
// empty cell of a day row that holds anything else is written as "N/A".
std::string FormatDataFile(const InputDataSet& dataSet, std::span<const ClimateRow> dayRows);

// Whether every text dataSet and dayRows would put in a file reads back as
// itself: a value of a value line must be one item (IsOneItem), a text line
// and a climate text must hold no line break. The Error names the field's
// slot (SlotName) and the text, with no file.
std::expected<void, Error> CheckWritable(const InputDataSet& dataSet, std::span<const ClimateRow> dayRows);

// Creates or replaces the file at path with FormatDataFile, once
// CheckWritable passes. Written through a temporary file, so a failed or
// refused write leaves an existing file untouched.
std::expected<void, Error> WriteDataFile(const std::string& path, const InputDataSet& dataSet,
                                         std::span<const ClimateRow> dayRows);

// The text the reader stores for item when a file carries it in slot's
// place: a text line's trimmed, a value read as its field reads. Refused (an
// Error with no file) when no data file could carry it there: a value that is
// not one item, a line break in a text, a field that is never in the file.
std::expected<std::string, Error> ReadSlotItem(const FieldSlot& slot, std::string_view item);

// One climate block as the engine and the windows take it: its title, its
// month-length line and its day records split into their six columns.
struct ClimateBlockRows {
    std::string title;
    std::string monthLengths;
    std::vector<ClimateRow> days;
};

// Every climate block of dataSet in file order: block 1 from ClimateLines and
// ClimateTable (climateLineCount lines, as ReadDataFile returned), blocks
// 2.. from FurtherClimateBlocks. Always at least one block.
std::vector<ClimateBlockRows> ClimateBlocks(const InputDataSet& dataSet, int climateLineCount);

// Day lines split as the reader splits block 1's (SplitClimateLine, six columns).
std::vector<ClimateRow> SplitDayLines(std::span<const std::string> dayLines);

// The day lines a further block stores for rows (the grid's rows of that
// block): empty rows left out, each other row as the writer writes a day row.
std::vector<std::string> DayLinesOfRows(std::span<const ClimateRow> rows);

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

// The integer part of SoilLayerCount limited to 0..5: the number of layer
// blocks the writer writes.
int LayerBlockCount(const InputDataSet& dataSet);

} // namespace quilvan
