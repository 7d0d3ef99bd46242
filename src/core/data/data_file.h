#pragma once

#include "common/error.h"
#include "data/climate_blocks.h"
#include "data/data_fields.h"
#include "data/input_data_set.h"
#include "data/month_lengths.h"
#include "data/value_line.h"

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
// the count returned is block 1's. A "[model]" line (IsModelSectionLine)
// ends the climate section: the lines after it are the data set's
// ModelSection, trimmed, and ModelSectionLine is its line number; a file
// without one has no ModelSection. Lines may end in CR LF, LF or a lone CR.
std::expected<int, Error> ReadDataFile(const std::string& path, InputDataSet& dataSet);

// The file's bytes for dataSet with the given day rows (the climate grid's
// data rows, each six texts, in grid order). Every line ends in CR LF. An
// empty cell of a day row that holds anything else is written as "N/A".
// A model section follows the climate section after one empty line: the
// "[model]" line, then its lines as they are.
std::string FormatDataFile(const InputDataSet& dataSet, std::span<const ClimateRow> dayRows);

// Whether every text dataSet and dayRows would put in a file reads back as
// itself: a value of a value line must be one item (IsOneItem), a text line
// and a climate text must hold no line break, and no climate line may read
// back as the "[model]" line. The Error names the field's slot (SlotName)
// and the text, with no file.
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

// Whether the line carries one text (a title or a note) rather than values.
bool HoldsText(FileLine line);

// The line that ends the climate section and starts the model section (the
// engine's options, ModelSection), blanks around it allowed and its letters
// in any case ("[Model]"): no day record begins with a bracket, and a
// section taken for day records would be lost without a word.
inline constexpr std::string_view kModelSectionLine = "[model]";
bool IsModelSectionLine(std::string_view line);

// The integer part of SoilLayerCount limited to 0..5: the number of layer
// blocks the writer writes.
int LayerBlockCount(const InputDataSet& dataSet);

} // namespace quilvan
