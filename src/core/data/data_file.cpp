/*
 * Reads a parameter data file into an InputDataSet and writes one back, both driven by the same
 * tables: the line orders below say which line comes when, and the field registry says which slots
 * a line carries. ReadDataFile walks the head lines, the layer blocks, the misc block, the climate
 * blocks and an optional model section, and hands over its result only once everything has been
 * accepted. WriteDataFile runs CheckWritable, then FormatDataFile, then writes the text. The check
 * mirrors the reader's rules, so a change to what the reader accepts or skips usually needs a
 * matching change there.
 */
#include "data/data_file.h"

#include "common/file_io.h"
#include "common/number_format.h"
#include "common/text.h"
#include "data/data_fields.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace quilvan {

namespace {

// A Value line is split into items, one per slot, while a Text line goes whole into its single
// slot. MiscCount differs from Value only when written; ReadLine treats the two alike.
enum class LineKind { Value, Text, MiscCount };

// The file's lines in order; a layer block comes once per layer. Which
// fields each line carries is the field registry's to say.
constexpr FileLine kHeadLines[] = {FileLine::Site, FileLine::LayerCount};
// The number of entries also enters the position of the misc count in ReadDataFile and the words
// "of six lines" in LayerBlocksText, so a line added here changes both.
constexpr FileLine kLayerBlockLines[] = {FileLine::LayerTitle, FileLine::LayerParameters,
                                         FileLine::LayerExtra, FileLine::Exponent,
                                         FileLine::SoilWater,  FileLine::SoilWaterPotential};
// MiscCount has to stay first: ReadDataFile looks for it directly after the last layer block to
// see whether the layer count fits the file.
constexpr FileLine kMiscBlockLines[] = {
    FileLine::MiscCount,     FileLine::MiscTitle,    FileLine::Thickness, FileLine::InitialWater,
    FileLine::FieldCapacity, FileLine::AirAndCanopy, FileLine::RootArea,  FileLine::RootPercent,
    FileLine::SoilFlux,      FileLine::Interception, FileLine::LeafDates, FileLine::Stomata,
    FileLine::Potential};

bool InLayerBlock(FileLine line)
{
    return std::ranges::find(kLayerBlockLines, line) != std::end(kLayerBlockLines);
}

LineKind KindOf(FileLine line)
{
    switch (line) {
    case FileLine::LayerTitle:
    case FileLine::LayerExtra:
    case FileLine::MiscTitle:
        return LineKind::Text;
    case FileLine::MiscCount:
        return LineKind::MiscCount;
    // A new FileLine falls in here and is split at its separators, so a line of free text needs
    // its own case above.
    default:
        return LineKind::Value;
    }
}

// The slots one line carries, in the order of its items; layer (1-based) is
// the block's layer on a line of a layer block.
std::vector<FieldSlot> MakeLineSlots(FileLine line, int layer)
{
    std::vector<const DataField*> fields;
    for (const DataField& field : DataFields())
        if (field.line == line)
            fields.push_back(&field);
    // DataFields() follows the declared order of the data set, which need not be the order on the
    // line; position decides that.
    std::ranges::sort(fields, {}, &DataField::position);
    std::vector<FieldSlot> slots;
    for (const DataField* field : fields) {
        // In a layer block the line carries only its own layer. A 9 x 5 field on layer 2's line
        // gives nine slots, values 1 to 9 of layer 2. A field with a single layer gives layer 1 in
        // each block, so the last block read wins.
        if (InLayerBlock(line)) {
            for (int value = 1; value <= field->values; ++value)
                slots.push_back({field, value, field->layers > 1 ? layer : 1});
            continue;
        }
        // Outside the blocks one line carries all layers, with the value running fastest: a 1 x 5
        // field gives layers 1, 2, 3, 4, 5 in turn.
        for (int layerOfField = 1; layerOfField <= field->layers; ++layerOfField)
            for (int value = 1; value <= field->values; ++value)
                slots.push_back({field, value, layerOfField});
    }
    return slots;
}

// The table is built on the first call and never changes afterwards, so the returned reference
// stays valid. The slots in it point at the registry's fields, which therefore must not move.
const std::vector<FieldSlot>& LineSlots(FileLine line, int layer)
{
    constexpr std::size_t kLines = static_cast<std::size_t>(FileLine::Potential) + 1;
    static const auto table = [] {
        // Layers count from 1, so index 0 of each line stays empty and is never handed out because
        // of the clamp below.
        std::array<std::array<std::vector<FieldSlot>, kMaxLayers + 1>, kLines> all;
        for (std::size_t l = 0; l < kLines; ++l)
            for (int layer = 1; layer <= kMaxLayers; ++layer)
                all[l][static_cast<std::size_t>(layer)] = MakeLineSlots(static_cast<FileLine>(l), layer);
        return all;
    }();
    // A layer outside the range is drawn to its nearest end instead of indexing beyond the table:
    // 0 gives the slots of layer 1.
    return table[static_cast<std::size_t>(line)][static_cast<std::size_t>(std::clamp(layer, 1, kMaxLayers))];
}

// The line a file that ends too soon lacks, named by the fields it carries:
// "the line of LayerThickness (layer 2's block)".
std::string MissingLineName(FileLine line, int layer)
{
    if (line == FileLine::Potential)
        return "the potential line of the misc block";
    if (line == FileLine::LayerCount)
        return "the layer count";
    std::string names;
    const DataField* last = nullptr;
    int named = 0;
    for (const FieldSlot& slot : LineSlots(line, layer)) {
        // The slots of one field stand next to each other, so comparing with the last field is
        // enough to name a field of many slots once.
        if (slot.field == last || slot.field->name.starts_with("Hidden"))
            continue;
        last = slot.field;
        // Reached only when a fourth field is there to name, so three fields give "A, B, C" and
        // four or more give "A, B, C, ...".
        if (named == 3) {
            names += ", ...";
            break;
        }
        names += (named++ ? ", " : "") + std::string(slot.field->name);
    }
    const std::string where = InLayerBlock(line)       ? " (layer " + std::to_string(layer) + "'s block)"
                              : line == FileLine::Site ? ""
                                                       : " (the misc block)";
    return (names.empty() ? std::string("a line") : "the line of " + names) + where;
}

// Every line the writer writes for dataSet, in file order, with its layer.
template <class Visit> void ForEachParameterLine(const InputDataSet& dataSet, Visit visit)
{
    for (const FileLine line : kHeadLines)
        visit(line, 1);
    // The stored layer count decides, not which slots hold text: with a count of 2, whatever
    // layers 3 and above hold on block lines is neither checked nor written.
    const int blocks = LayerBlockCount(dataSet);
    for (int layer = 1; layer <= blocks; ++layer)
        for (const FileLine line : kLayerBlockLines)
            visit(line, layer);
    for (const FileLine line : kMiscBlockLines)
        visit(line, 1);
}

bool HoldsLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string ApplyReading(std::string_view item, Reading reading)
{
    return reading == Reading::Reformat ? ReformatThreeDecimals(item) : PlainNumberText(item);
}

void ReadLine(InputDataSet& dataSet, FileLine fileLine, int layer, std::string_view line)
{
    const auto& slots = LineSlots(fileLine, layer);
    // The whole line is one text here, so its inner blanks and commas survive. The line needs a
    // field in the registry, since front() has no meaning on an empty list.
    if (KindOf(fileLine) == LineKind::Text) {
        SlotText(dataSet, slots.front()) = std::string(TrimBlanks(line));
        return;
    }
    const auto items = SplitValueItems(line);
    // Items beyond the last slot are ignored, and slots beyond the last item keep what they held
    // before, which in ReadDataFile is the state after the reset.
    for (std::size_t f = 0; f < slots.size() && f < items.size(); ++f)
        SlotText(dataSet, slots[f]) = ApplyReading(items[f], slots[f].field->reading);
}

std::string MiscCountLine(const std::string& count)
{
    // A text that is not a number goes out unchanged, with no blanks added around it.
    if (!ParseDecimalText(count))
        return count;
    // Printed as numbers are printed: a blank for the sign of a positive number.
    const std::string plain = PlainNumberText(count);
    // A plain text of "3" becomes " 3 " and one of "-3" becomes "-3 ".
    return (plain.front() == '-' ? plain : " " + plain) + " ";
}

void WriteLine(const InputDataSet& dataSet, FileLine fileLine, int layer, std::string& out)
{
    const auto& slots = LineSlots(fileLine, layer);
    switch (KindOf(fileLine)) {
    case LineKind::Text:
        out += SlotText(dataSet, slots.front());
        break;
    case LineKind::MiscCount:
        out += MiscCountLine(SlotText(dataSet, slots.front()));
        break;
    case LineKind::Value: {
        std::vector<std::string> texts;
        for (const auto& slot : slots)
            texts.push_back(SlotText(dataSet, slot));
        out += FormatValueLine(texts);
        break;
    }
    }
    out += "\r\n";
}

// Whether a misc count line holds what the misc count can be: one number, or
// nothing (a data set of Enter Data never set it).
bool HoldsMiscCount(std::string_view line)
{
    const auto items = SplitValueItems(line);
    // "Nothing" has to arrive as one empty item; a list without items would be refused. A title of
    // several words or a line of several values fails on the item count or on not being a number.
    return items.size() == 1 && (items.front().empty() || IsDecimalNumber(items.front()));
}

std::string LayerBlocksText(int blocks)
{
    if (blocks == 0)
        return "no layer block";
    return std::to_string(blocks) + (blocks == 1 ? " layer block" : " layer blocks") + " of six lines";
}

} // namespace

// Truncates toward zero and never fails: "2.9" gives 2, while "-1" and a text that is no number
// give 0. A count above kMaxLayers is cut down to it, where ReadDataFile refuses it.
int LayerBlockCount(const InputDataSet& dataSet)
{
    // Read as the reader and the engine read it, so that all three agree.
    const double count = std::trunc(ReadDecimalNumber(TrimBlanks(dataSet.SoilLayerCount)).value_or(0));
    // Clamped while still a double, because converting a double beyond the range of int is
    // undefined behaviour.
    return static_cast<int>(std::clamp(count, 0.0, static_cast<double>(kMaxLayers)));
}

// Returns how many lines of the first climate block were stored, its title and month-length line
// included; further blocks do not count. On an error dataSet is left as it was.
std::expected<int, Error> ReadDataFile(const std::string& path, InputDataSet& dataSet)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    // The climate list further down holds views into the text of these lines, so they must stay
    // alive and unchanged until the blocks have been copied into strings.
    const auto lines = SplitLines(SkipByteOrderMark(*bytes));

    // Read into a copy and commit only a complete read.
    InputDataSet next = dataSet;
    ResetDataSet(next);
    SetBuiltInWaterConstants(next);

    // Index of the next unread line, shared by readLines and the climate loop. It counts from 0,
    // while line numbers in messages count from 1, hence the + 1 wherever it is reported.
    std::size_t at = 0;
    auto readLines = [&](std::span<const FileLine> fileLines, int layer) -> std::expected<void, Error> {
        for (const FileLine fileLine : fileLines) {
            if (at >= lines.size())
                return std::unexpected(Error{path, static_cast<int>(at) + 1,
                                             "the file ends before " + MissingLineName(fileLine, layer)});
            ReadLine(next, fileLine, layer, lines[at++]);
        }
        return {};
    };

    if (auto ok = readLines(kHeadLines, 1); !ok)
        return std::unexpected(ok.error());
    // Messages quote the count as the file writes it, not as it was stored.
    const std::string countText = SplitValueItems(lines[1]).front();
    if (!IsDecimalNumber(countText))
        return std::unexpected(
            Error{path, 2, "the layer count \"" + countText + "\" is no number (expected 0 to 5)"});
    // A count too large for a double is above 5 as well.
    const double count = std::trunc(ReadDecimalNumber(countText).value_or(kMaxLayers + 1));
    // Tested after truncation, so "5.9" passes as 5 and "6" is refused.
    if (count > kMaxLayers)
        return std::unexpected(Error{path, 2, "the layer count " + countText + " is above 5"});
    // Zero and negative counts both mean no layer block, and the misc block then follows the head
    // lines at once.
    const int blocks = count < 1 ? 0 : static_cast<int>(count);
    for (int layer = 1; layer <= blocks; ++layer)
        if (auto ok = readLines(kLayerBlockLines, layer); !ok)
            return std::unexpected(ok.error());
    if (auto ok = readLines(kMiscBlockLines, 1); !ok)
        return std::unexpected(ok.error());
    // A layer count that is not the file's count of layer blocks moves every
    // later line, and the misc count's place is where that shows: a layer's
    // title or a line of several values lands there.
    const std::size_t miscAt =
        std::size(kHeadLines) + std::size(kLayerBlockLines) * static_cast<std::size_t>(blocks);
    if (!HoldsMiscCount(lines[miscAt]))
        return std::unexpected(Error{
            path, static_cast<int>(miscAt) + 1,
            "\"" + std::string(TrimBlanks(lines[miscAt])) +
                "\" stands where the misc count belongs (one number, or nothing): the file's lines do not "
                "follow the layer count " +
                countText + " on line 2 (" + LayerBlocksText(blocks) + ")"});

    // The non-empty climate lines with their line numbers, cut into blocks,
    // up to the model section if the file ends with one: what follows its
    // "[model]" line is kept as it stands, each line trimmed.
    std::vector<std::pair<std::string_view, int>> climate;
    next.ModelSection.reset();
    // 0 stands for no model section, as real line numbers start at 1.
    next.ModelSectionLine = 0;
    for (; at < lines.size(); ++at) {
        const std::string_view line = TrimBlanks(lines[at]);
        if (IsModelSectionLine(line)) {
            next.ModelSectionLine = static_cast<int>(at) + 1;
            auto& section = next.ModelSection.emplace();
            // Empty lines are kept here, unlike in the climate section, so the lines of the
            // section keep their distance from ModelSectionLine. The loop runs to the end of the
            // file, so nothing can follow the section.
            for (++at; at < lines.size(); ++at)
                section.emplace_back(TrimBlanks(lines[at]));
            break;
        }
        if (!line.empty())
            climate.emplace_back(line, static_cast<int>(at) + 1);
    }
    // The first block starts at 0 even when there are no climate lines; it is then empty and
    // stores nothing.
    std::vector<std::size_t> starts{0};
    // A block is recognised by its second line: when line i + 1 holds month lengths, line i is the
    // title of a new block. Month-length lines at indexes 1 and 33 thus give blocks starting at 0
    // and 32. The distance from the last start keeps a block's own head lines from opening
    // another. Writing i + 1 < size rather than i < size - 1 avoids unsigned wrap-around on an
    // empty list.
    for (std::size_t i = 0; i + 1 < climate.size(); ++i)
        if (i >= starts.back() + kClimateHeadLines && IsMonthLengthLine(climate[i + 1].first))
            starts.push_back(i);
    // The index in the message picks the first block too many, so the error names the line of its
    // title.
    if (starts.size() > static_cast<std::size_t>(kMaxClimateBlocks))
        return std::unexpected(
            Error{path, climate[starts[kMaxClimateBlocks]].second,
                  "the climate section holds more than " + std::to_string(kMaxClimateBlocks) + " blocks"});
    next.FurtherClimateBlocks.clear();
    int stored = 0;
    for (std::size_t b = 0; b < starts.size(); ++b) {
        const std::size_t begin = starts[b];
        const std::size_t end = b + 1 < starts.size() ? starts[b + 1] : climate.size();
        // Checked before anything is stored, which keeps the first block within the range of
        // ClimateLines up to kLastDayLine. The line reported is the first one over the limit.
        if (end - begin > static_cast<std::size_t>(kLastDayLine))
            return std::unexpected(Error{path, climate[begin + kLastDayLine].second,
                                         "climate block " + std::to_string(b + 1) + " \"" +
                                             std::string(climate[begin].first) + "\" holds more than " +
                                             std::to_string(kLastDayLine) + " non-empty lines"});
        if (b == 0) {
            for (std::size_t i = begin; i < end; ++i)
                next.ClimateLines[static_cast<std::size_t>(stored++)] = std::string(climate[i].first);
            continue;
        }
        // The second line is there without a test: a further start is only recorded when a
        // month-length line follows it.
        ClimateBlockTexts block{std::string(climate[begin].first), std::string(climate[begin + 1].first), {}};
        for (std::size_t i = begin + kClimateHeadLines; i < end; ++i)
            block.DayLines.emplace_back(climate[i].first);
        next.FurtherClimateBlocks.push_back(std::move(block));
    }
    // k is a 1-based line number within the first block, so its text is at k - 1 and its table row
    // at k - kFirstDayLine. With fewer lines than kFirstDayLine the loop does not run. Further
    // blocks stay as text and get no table.
    for (int k = kFirstDayLine; k <= stored; ++k) {
        const auto fields =
            SplitClimateLine(next.ClimateLines[static_cast<std::size_t>(k - 1)], kClimateColumns);
        auto& row = next.ClimateTable[static_cast<std::size_t>(k - kFirstDayLine)];
        std::copy(fields.begin(), fields.end(), row.begin());
    }
    // The only change to the caller's data set, after the last step that can return an error.
    dataSet = std::move(next);
    return stored;
}

// Checks nothing itself, so CheckWritable has to come first, as in WriteDataFile. The first
// block's day lines come from dayRows, not from the data set's ClimateTable or its stored day
// lines.
std::string FormatDataFile(const InputDataSet& dataSet, std::span<const ClimateRow> dayRows)
{
    std::string out;
    ForEachParameterLine(dataSet, [&](FileLine line, int layer) { WriteLine(dataSet, line, layer, out); });
    // The empty lines around the title and the month lengths are layout only; the reader skips
    // empty lines in the climate section.
    out += "\r\n" + dataSet.ClimateLines[0] + "\r\n\r\n\r\n" + dataSet.ClimateLines[1] + "\r\n\r\n";
    for (const auto& row : dayRows) {
        out += FormatDayRow(row);
        out += "\r\n";
    }
    // Each further block in the converter's shape, so that the file's first
    // part is what a one-block file holds.
    for (const auto& block : dataSet.FurtherClimateBlocks) {
        out += "\r\n" + block.Title + "\r\n\r\n" + block.MonthLengths + "\r\n\r\n";
        for (const auto& line : block.DayLines)
            out += line + "\r\n";
        out += "\r\n";
    }
    // The model section after one empty line (a further block already ends
    // with one).
    if (dataSet.ModelSection) {
        // After day rows an empty line is still missing and is added. With no day rows and no
        // further block, the head part already ends with one, so none is doubled.
        if (!out.ends_with("\r\n\r\n"))
            out += "\r\n";
        out += std::string(kModelSectionLine) + "\r\n";
        for (const auto& line : *dataSet.ModelSection)
            out += line + "\r\n";
    }
    return out;
}

bool IsModelSectionLine(std::string_view line)
{
    // Blanks around the line and the case of its letters do not matter. Since the line is lowered
    // before the comparison, kModelSectionLine itself must be in lower case.
    return AsciiLower(TrimBlanks(line)) == kModelSectionLine;
}

std::expected<std::string, Error> ReadSlotItem(const FieldSlot& slot, std::string_view item)
{
    const FileLine line = slot.field->line;
    const auto refuse = [&](const std::string& problem) {
        return std::unexpected(Error{{}, 0, SlotName(slot) + ": " + problem});
    };
    if (line == FileLine::None)
        return refuse("a built-in constant, never read from a data file");
    // The break is looked for before trimming, so one at the very end of the text is refused too.
    if (KindOf(line) == LineKind::Text) {
        if (HoldsLineBreak(item))
            return refuse("the text \"" + std::string(item) + "\" holds a line break");
        return std::string(TrimBlanks(item));
    }
    if (!IsOneItem(item))
        return refuse("the value \"" + std::string(item) +
                      "\" holds a comma, a blank or a line break inside; a value must be one item");
    return ApplyReading(TrimBlanks(item), slot.field->reading);
}

bool HoldsText(FileLine line)
{
    return KindOf(line) == LineKind::Text;
}

// Refuses texts that would change the layout of the file when read back, such as a value that
// splits in two or a line that breaks. It reports the first problem found, with an empty path for
// the caller to fill in.
std::expected<void, Error> CheckWritable(const InputDataSet& dataSet, std::span<const ClimateRow> dayRows)
{
    std::optional<std::string> problem;
    ForEachParameterLine(dataSet, [&](FileLine line, int layer) {
        for (const auto& slot : LineSlots(line, layer)) {
            const std::string& text = SlotText(dataSet, slot);
            const bool whole = KindOf(line) == LineKind::Text ? !HoldsLineBreak(text) : IsOneItem(text);
            // The visitor cannot stop the walk, so the test on problem keeps the first finding
            // from being replaced by later ones.
            if (!problem && !whole)
                problem =
                    "the value \"" + text + "\" of " + SlotName(slot) +
                    (KindOf(line) == LineKind::Text ? " holds a line break"
                                                    : " holds a comma, a blank or a line break inside; "
                                                      "a value must be one item, with a point for decimals");
        }
    });
    if (problem)
        return std::unexpected(Error{{}, 0, *problem});
    // The reader takes the misc count line as the mark of the file's layout.
    if (!HoldsMiscCount(dataSet.MiscBlockCount))
        return std::unexpected(Error{{},
                                     0,
                                     "the value \"" + dataSet.MiscBlockCount +
                                         "\" of MiscBlockCount is no number; the misc count is a number "
                                         "or nothing"});
    for (int k = 0; k < kClimateHeadLines; ++k)
        if (HoldsLineBreak(dataSet.ClimateLines[static_cast<std::size_t>(k)]))
            return std::unexpected(
                Error{{}, 0, "climate line " + std::to_string(k + 1) + " holds a line break"});
    // The first block is not in this list, so it may hold at most kMaxClimateBlocks - 1 entries;
    // that is why equality is already too many.
    if (dataSet.FurtherClimateBlocks.size() >= static_cast<std::size_t>(kMaxClimateBlocks))
        return std::unexpected(Error{
            {}, 0, "the data set holds more than " + std::to_string(kMaxClimateBlocks) + " climate blocks"});
    for (std::size_t b = 0; b < dataSet.FurtherClimateBlocks.size(); ++b) {
        const auto& block = dataSet.FurtherClimateBlocks[b];
        // Entry 0 of the list is block 2 of the file, which gives the + 2.
        const std::string name = "climate block " + std::to_string(b + 2);
        if (HoldsLineBreak(block.Title) || HoldsLineBreak(block.MonthLengths))
            return std::unexpected(
                Error{{}, 0, "the title or month-length line of " + name + " holds a line break"});
        // Without a valid month-length line the reader would not see a new block here and would
        // take its lines as day lines of the block before.
        if (!IsMonthLengthLine(block.MonthLengths))
            return std::unexpected(Error{{},
                                         0,
                                         "the month-length line \"" + block.MonthLengths + "\" of " + name +
                                             " gives no twelve month lengths and a start month"});
        // kLastDayLine counts a block's lines from its title on, so the head lines come off to
        // give the limit for day lines alone.
        if (block.DayLines.size() > static_cast<std::size_t>(kLastDayLine - kClimateHeadLines))
            return std::unexpected(Error{{},
                                         0,
                                         name + " holds more than " +
                                             std::to_string(kLastDayLine - kClimateHeadLines) +
                                             " day lines"});
        // The reader drops empty lines in the climate section, so an empty day line would vanish
        // and the later ones would move up.
        for (std::size_t d = 0; d < block.DayLines.size(); ++d)
            if (HoldsLineBreak(block.DayLines[d]) || TrimBlanks(block.DayLines[d]).empty())
                return std::unexpected(Error{{},
                                             0,
                                             "day line " + std::to_string(d + 1) + " of " + name +
                                                 " is empty or holds a line break"});
    }
    // A climate line that reads back as the start of the model section would
    // end the climate section there.
    const auto endsClimate = [](std::string_view line) { return IsModelSectionLine(line); };
    const std::string sectionStart = "\"" + std::string(kModelSectionLine) + "\"";
    if (endsClimate(dataSet.ClimateLines[0]) || endsClimate(dataSet.ClimateLines[1]))
        return std::unexpected(Error{{},
                                     0,
                                     "the climate title or month-length line is " + sectionStart +
                                         ", which reads back as the start of the model section"});
    for (std::size_t b = 0; b < dataSet.FurtherClimateBlocks.size(); ++b) {
        const auto& block = dataSet.FurtherClimateBlocks[b];
        const bool day = std::ranges::any_of(block.DayLines, endsClimate);
        // The month-length line is left out here because it has already passed IsMonthLengthLine
        // above.
        if (endsClimate(block.Title) || day)
            return std::unexpected(Error{{},
                                         0,
                                         "a line of climate block " + std::to_string(b + 2) + " is " +
                                             sectionStart +
                                             ", which reads back as the start of the model section"});
    }
    // Only line breaks matter in the section: the reader takes all that follows its first line as
    // it stands, even another line like the start line.
    if (dataSet.ModelSection)
        for (std::size_t k = 0; k < dataSet.ModelSection->size(); ++k)
            if (HoldsLineBreak((*dataSet.ModelSection)[k]))
                return std::unexpected(Error{
                    {}, 0, "line " + std::to_string(k + 1) + " of the model section holds a line break"});
    for (std::size_t r = 0; r < dayRows.size(); ++r)
        for (std::size_t c = 0; c < dayRows[r].size(); ++c)
            if (HoldsLineBreak(dayRows[r][c]))
                return std::unexpected(Error{{},
                                             0,
                                             "the day row " + std::to_string(r + 1) + ", column " +
                                                 std::to_string(c) + " holds a line break"});
    return {};
}

std::expected<void, Error> WriteDataFile(const std::string& path, const InputDataSet& dataSet,
                                         std::span<const ClimateRow> dayRows)
{
    // Runs before the output is formatted or the path is touched, so a refused data set leaves an
    // existing file alone. The error is rebuilt to add the path, which CheckWritable does not
    // know.
    if (auto writable = CheckWritable(dataSet, dayRows); !writable)
        return std::unexpected(Error{path, 0, writable.error().problem});
    return WriteFileAtomically(path, FormatDataFile(dataSet, dayRows));
}

} // namespace quilvan
