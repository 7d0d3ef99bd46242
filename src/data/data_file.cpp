/*
 * Reads and writes a data set's file through one set of line tables, which tie each line of the
 * parameter part to the fields it carries; they are built over a mutable set for reading and a
 * const one for writing. Reading goes strictly in order: head lines, as many layer blocks as the
 * head's layer count says, misc block, then the climate section, whose day lines are also split
 * into table columns. Writing follows the same order, but takes its day rows from the caller
 * instead of the stored table.
 */
#include "data/data_file.h"

#include "common/file_io.h"
#include "common/leading_number.h"
#include "common/number_format.h"
#include "common/text.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace quilvan {

namespace {

// How the reader turns an item into a field's text.
enum class Reading { Reformat, Plain };

// Text takes the whole trimmed line as one field. MiscCount is read like a Value line and differs
// only when written.
enum class LineKind { Value, Text, MiscCount };

// One line of the parameter part: which fields it carries and how. The same
// tables drive the reader and the writer, so the two cannot drift apart.
template <class Set> struct LineSpec {
    using Text = std::conditional_t<std::is_const_v<Set>, const std::string, std::string>;
    struct Field {
        // Points into the data set the table was built from, so a table must not outlive that set.
        Text* text;
        Reading reading;
    };
    LineKind kind;
    std::vector<Field> fields;
};

template <class Set> LineSpec<Set> ValueLine(std::initializer_list<typename LineSpec<Set>::Field> fields)
{
    return {LineKind::Value, fields};
}

// Makes one field per element, so the size of the container fixes how many items the line takes
// and gives.
template <class Set, class Texts> LineSpec<Set> ReformattedLine(Texts& texts)
{
    LineSpec<Set> line{LineKind::Value, {}};
    for (auto& text : texts)
        line.fields.push_back({&text, Reading::Reformat});
    return line;
}

template <class Set> std::vector<LineSpec<Set>> HeadLines(Set& ds)
{
    constexpr auto R = Reading::Reformat;
    return {
        ValueLine<Set>({{&ds.Aspect, R}, {&ds.Slope, R}, {&ds.Latitude, R}}),
        ValueLine<Set>({{&ds.SoilLayerCount, Reading::Plain}}),
    };
}

// Layer block of layer index i (0-based).
template <class Set> std::vector<LineSpec<Set>> LayerBlockLines(Set& ds, std::size_t i)
{
    constexpr auto R = Reading::Reformat;
    constexpr auto P = Reading::Plain;
    LineSpec<Set> soilWater{LineKind::Value, {}};
    LineSpec<Set> potential{LineKind::Value, {}};
    // One item per slot j, all for the same layer i; the slot is the first index and the layer the
    // second.
    for (std::size_t j = 0; j < kSoilWaterSlots; ++j) {
        soilWater.fields.push_back({&ds.SoilWater[j][i], R});
        potential.fields.push_back({&ds.SoilWaterPotential[j][i], R});
    }
    // SwpValueCount, ConductivityIncrements, ResidualWater and UnsatConductivityExponent are not
    // indexed by layer. Each block read sets them anew, so the last block that carries them
    // decides, and writing repeats the same value in every block.
    return {
        {LineKind::Text, {{&ds.LayerTitle[i], P}}},
        ValueLine<Set>({{&ds.SwpValueCount, P},
                        {&ds.ConductivityIncrements, P},
                        {&ds.Porosity[i], R},
                        {&ds.SatConductivity[i], R},
                        {&ds.ResidualWater, R}}),
        {LineKind::Text, {{&ds.LayerExtraLine[i], P}}},
        ValueLine<Set>({{&ds.UnsatConductivityExponent, R}}),
        soilWater,
        potential,
    };
}

// The entries stand in the file's line order, so moving one changes both the reader and the
// writer. The last entry is the potential line that the end-of-file error in ReadDataFile speaks
// of.
template <class Set> std::vector<LineSpec<Set>> MiscBlockLines(Set& ds)
{
    constexpr auto R = Reading::Reformat;
    return {
        {LineKind::MiscCount, {{&ds.MiscBlockCount, Reading::Plain}}},
        {LineKind::Text, {{&ds.MiscBlockTitle, Reading::Plain}}},
        ReformattedLine<Set>(ds.LayerThickness),
        ReformattedLine<Set>(ds.InitialWater),
        ReformattedLine<Set>(ds.FieldCapacity),
        ValueLine<Set>({{&ds.AirPressure, R},
                        {&ds.AirSpecificHeat, R},
                        {&ds.LeafLength, R},
                        {&ds.HiddenCanopyValue, R}}),
        ReformattedLine<Set>(ds.RootArea),
        ReformattedLine<Set>(ds.RootPercent),
        ValueLine<Set>({{&ds.SoilNetEnergyFlux, R}, {&ds.SoilNetFluxVariation, R}}),
        ValueLine<Set>({{&ds.HiddenVegetationValue1, R},
                        {&ds.HiddenVegetationValue2, R},
                        {&ds.HiddenVegetationValue3, R},
                        {&ds.InterceptionMin, R},
                        {&ds.InterceptionMax, R},
                        {&ds.MinLeafAreaIndex, R},
                        {&ds.MaxLeafAreaIndex, R}}),
        ValueLine<Set>(
            {{&ds.LeafOutStart, R}, {&ds.LeafOutEnd, R}, {&ds.LeafFallStart, R}, {&ds.LeafFallEnd, R}}),
        ValueLine<Set>({{&ds.MinStomatalResSummer, R},
                        {&ds.MinStomatalResWinter, R},
                        {&ds.ConvLatentRatioSummer, R},
                        {&ds.ConvLatentRatioWinter, R},
                        {&ds.AlbedoSummer, R},
                        {&ds.AlbedoWinter, R}}),
        ValueLine<Set>({{&ds.PotentialAtMaxResSummer, R},
                        {&ds.PotentialAtMaxResWinter, R},
                        {&ds.MaxStomatalResSummer, R},
                        {&ds.MaxStomatalResWinter, R},
                        {&ds.RxuCurveSummer, R},
                        {&ds.RxuCurveWinter, R},
                        {&ds.LitterResistance, R}}),
    };
}

std::string ApplyReading(std::string_view item, Reading reading)
{
    return reading == Reading::Reformat ? ReformatThreeDecimals(item) : PlainNumberText(item);
}

// Matches items to fields by position. Surplus items are dropped, and fields without an item keep
// the value they had before the line was read.
void ReadLine(const LineSpec<InputDataSet>& layout, std::string_view line)
{
    if (layout.kind != LineKind::Value && layout.kind != LineKind::MiscCount) {
        *layout.fields.front().text = std::string(TrimBlanks(line));
        return;
    }
    const auto items = SplitValueItems(line);
    for (std::size_t f = 0; f < layout.fields.size() && f < items.size(); ++f)
        *layout.fields[f].text = ApplyReading(items[f], layout.fields[f].reading);
}

// Text that does not parse as a decimal goes out unchanged. Otherwise a plain 5 becomes " 5 " and
// a plain -1 becomes "-1 ", with a trailing blank in both cases.
std::string MiscCountLine(const std::string& count)
{
    if (!ParseDecimalText(count))
        return count;
    // Printed as numbers are printed: a blank for the sign of a positive number.
    const std::string plain = PlainNumberText(count);
    return (plain.front() == '-' ? plain : " " + plain) + " ";
}

void WriteLine(const LineSpec<const InputDataSet>& layout, std::string& out)
{
    switch (layout.kind) {
    case LineKind::Text:
        out += *layout.fields.front().text;
        break;
    case LineKind::MiscCount:
        out += MiscCountLine(*layout.fields.front().text);
        break;
    case LineKind::Value: {
        std::vector<std::string> texts;
        for (const auto& field : layout.fields)
            texts.push_back(*field.text);
        out += FormatValueLine(texts);
        break;
    }
    }
    out += "\r\n";
}

} // namespace

// Splits at blanks or commas. "1, 2  3," gives 1, 2, 3 and an empty item, while "1,,2" gives 1, an
// empty item and 2, because the second comma is met where an item should start.
std::vector<std::string> SplitValueItems(std::string_view line)
{
    const std::string_view rest = TrimBlanks(line);
    std::vector<std::string> items;
    if (rest.empty()) {
        // A blank line counts as one empty item, so ReadLine still sets the line's first field
        // from it.
        items.emplace_back();
        return items;
    }
    std::size_t i = 0;
    for (;;) {
        const std::size_t start = i;
        while (i < rest.size() && rest[i] != ' ' && rest[i] != ',')
            ++i;
        items.emplace_back(rest.substr(start, i - start));
        while (i < rest.size() && rest[i] == ' ')
            ++i;
        if (i >= rest.size())
            break;
        if (rest[i] == ',') {
            // One comma, with or without blanks around it, is one separator;
            // a comma at the end still separates off an empty last item.
            ++i;
            while (i < rest.size() && rest[i] == ' ')
                ++i;
            if (i >= rest.size()) {
                items.emplace_back();
                break;
            }
        }
    }
    return items;
}

// Lays the items out in zones of 14 columns, without padding after the last one. A 13-character
// item is followed by one blank and the next starts at column 14; a 14-character item already
// fills its zone, so the next starts at column 28.
std::string FormatValueLine(std::span<const std::string> items)
{
    constexpr std::size_t kZoneWidth = 14;
    std::string line;
    for (std::size_t k = 0; k < items.size(); ++k) {
        line += items[k];
        if (k + 1 == items.size())
            break;
        // The next zone start (0-based column) that leaves at least one blank.
        const std::size_t next = (line.size() / kZoneWidth + 1) * kZoneWidth;
        line.append(next - line.size(), ' ');
    }
    return line;
}

// Cuts a line at runs of blanks into exactly n fields, the last taking all that remains: "1 2 3 4"
// with n = 3 gives "1", "2" and "3 4". On a short line the final piece lands in the last field and
// the middle ones stay empty: "1 2" with n = 4 gives "1", "", "", "2". A line without a blank
// fills only the last field.
std::vector<std::string> SplitClimateLine(std::string_view line, int n)
{
    n = std::clamp(n, 1, 9);
    std::vector<std::string> fields(static_cast<std::size_t>(n));
    std::string_view rest;
    const auto firstBlank = line.find(' ');
    if (firstBlank == std::string_view::npos) {
        rest = TrimBlanks(line);
    } else {
        fields[0] = std::string(line.substr(0, firstBlank));
        rest = TrimBlanks(line.substr(firstBlank));
    }
    // With a single column the cut made above does not apply, and the field is the whole trimmed
    // line.
    if (n == 1) {
        fields[0] = std::string(TrimBlanks(line));
        return fields;
    }
    for (int f = 1; f < n - 1; ++f) {
        const auto blank = rest.find(' ');
        // The rest stays as it is, so the later passes find no blank either and it ends up in the
        // last field.
        if (blank == std::string_view::npos)
            continue;
        fields[static_cast<std::size_t>(f)] = std::string(rest.substr(0, blank));
        rest = TrimBlanks(rest.substr(blank));
    }
    fields[static_cast<std::size_t>(n - 1)] = std::string(rest);
    return fields;
}

// Drops the fraction and clamps, so 2.7 gives 2 and -1 gives 0. ReadDataFile refuses a count above
// kMaxLayers, but here it is cut down to the limit, so that writing never goes through more blocks
// than that.
int LayerBlockCount(const InputDataSet& dataSet)
{
    const double count = std::trunc(LeadingNumber(dataSet.SoilLayerCount));
    return static_cast<int>(std::clamp(count, 0.0, static_cast<double>(kMaxLayers)));
}

// Returns the number of non-empty climate lines stored, which includes the lines before the first
// day. On any error the caller's data set is left as it was.
std::expected<int, Error> ReadDataFile(const std::string& path, InputDataSet& dataSet)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    const auto lines = SplitLines(SkipByteOrderMark(*bytes));

    // Read into a copy and commit only a complete read.
    InputDataSet next = dataSet;
    ResetDataSet(next);
    // Set before any line is read, so that whatever the file carries is written over it.
    SetBuiltInWaterConstants(next);

    // Index of the next unread line, shared by the tables and the climate loop below. It counts
    // from 0, hence the + 1 in the error positions.
    std::size_t at = 0;
    auto readLines = [&](const std::vector<LineSpec<InputDataSet>>& specs) -> std::expected<void, Error> {
        for (const auto& layout : specs) {
            if (at >= lines.size())
                return std::unexpected(Error{path, static_cast<int>(at) + 1,
                                             "the file ends before the potential line of the misc block"});
            ReadLine(layout, lines[at++]);
        }
        return {};
    };

    // The head must be read first, because its layer count decides how many blocks follow. A wrong
    // count would shift all later lines into the wrong fields, so it is checked before reading
    // goes on.
    if (auto ok = readLines(HeadLines(next)); !ok)
        return std::unexpected(ok.error());
    const std::string& countText = next.SoilLayerCount;
    if (!BeginsWithNumber(countText))
        return std::unexpected(
            Error{path, 2, "the layer count \"" + countText + "\" is no number (expected 0 to 5)"});
    const double count = std::trunc(LeadingNumber(countText));
    // Compared as a double, so that a huge number is refused before the conversion to int. Counts
    // below 1, negative ones included, pass and simply mean no layer blocks.
    if (count > kMaxLayers)
        return std::unexpected(Error{path, 2, "the layer count " + countText + " is above 5"});
    const int blocks = count < 1 ? 0 : static_cast<int>(count);
    for (int i = 0; i < blocks; ++i)
        if (auto ok = readLines(LayerBlockLines(next, static_cast<std::size_t>(i))); !ok)
            return std::unexpected(ok.error());
    if (auto ok = readLines(MiscBlockLines(next)); !ok)
        return std::unexpected(ok.error());

    int stored = 0;
    // Blank lines are skipped and take no slot, so an index into ClimateLines is a place among the
    // non-empty lines, while errors still name the line in the file.
    for (; at < lines.size(); ++at) {
        const std::string_view line = TrimBlanks(lines[at]);
        if (line.empty())
            continue;
        if (stored == kMaxClimateSectionLines)
            return std::unexpected(Error{path, static_cast<int>(at) + 1,
                                         "the climate section holds more than 369 non-empty lines"});
        next.ClimateLines[static_cast<std::size_t>(stored++)] = std::string(line);
    }
    // k is the 1-based place in the climate section, and line kFirstDayLine fills table row 0. The
    // unsplit text stays in ClimateLines as well. With no day lines the loop does not run.
    for (int k = kFirstDayLine; k <= stored; ++k) {
        const auto fields =
            SplitClimateLine(next.ClimateLines[static_cast<std::size_t>(k - 1)], kClimateColumns);
        auto& row = next.ClimateTable[static_cast<std::size_t>(k - kFirstDayLine)];
        std::copy(fields.begin(), fields.end(), row.begin());
    }
    dataSet = std::move(next);
    return stored;
}

std::string FormatDataFile(const InputDataSet& dataSet, std::span<const ClimateRow> dayRows)
{
    std::string out;
    for (const auto& layout : HeadLines(dataSet))
        WriteLine(layout, out);
    // Taken from the same text that the head has just written, so for a count within the limits
    // the file holds as many blocks as its second line announces.
    const int blocks = LayerBlockCount(dataSet);
    for (int i = 0; i < blocks; ++i)
        for (const auto& layout : LayerBlockLines(dataSet, static_cast<std::size_t>(i)))
            WriteLine(layout, out);
    for (const auto& layout : MiscBlockLines(dataSet))
        WriteLine(layout, out);
    // Only the first two climate lines come from the data set; the days come from dayRows. The
    // blank lines around them carry no data, since ReadDataFile skips them.
    out += "\r\n" + dataSet.ClimateLines[0] + "\r\n\r\n\r\n" + dataSet.ClimateLines[1] + "\r\n\r\n";
    for (const auto& row : dayRows) {
        out += FormatValueLine(row);
        out += "\r\n";
    }
    return out;
}

std::expected<void, Error> WriteDataFile(const std::string& path, const InputDataSet& dataSet,
                                         std::span<const ClimateRow> dayRows)
{
    return WriteFileAtomically(path, FormatDataFile(dataSet, dayRows));
}

} // namespace quilvan
