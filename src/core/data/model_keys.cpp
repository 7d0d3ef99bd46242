/*
 * Keeps the constant table of model section keys and reads and edits the section's lines as plain
 * texts. SplitModelLine cuts a line at "=", and both ModelKeyText and SetModelKey go through it,
 * so lookup and edit agree on which line belongs to a key. CheckModelValue cuts a value into items
 * and tests them against the key's row. Setting a key does not run that check, so a caller that
 * needs a valid value calls it first. Apart from the table there is no shared state; the lines
 * belong to the caller.
 */
#include "data/model_keys.h"

#include "common/number_format.h"
#include "common/text.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quilvan {

namespace {

using enum ModelKeyId;

constexpr std::string_view kRoots = "Roots in every layer";
constexpr std::string_view kTable = "A water table under the profile";
constexpr std::string_view kRange = "The day's temperature range";
constexpr std::string_view kLeafOut = "Leaf-out from warmth";
constexpr std::string_view kStomata = "Stomata that respond to dry air";

// Initialisers follow ModelKey's declared order: after the code come the count of numbers, low,
// high, lowOpen and highOpen. The array size is written out, so it has to change along with the
// rows.
constexpr std::array<ModelKey, 7> kModelKeys{{
    {RootBeta, "root_beta", kRoots, "Root distribution's beta", "per cm", 343, 1, 0, 1, true, true},
    {WaterTableDepth, "water_table_depth_cm", kTable, "Depth of the water table below the surface", "cm", 344,
     1, 0, 1e5, true, false},
    {BottomDrainFactor, "bottom_drain_factor", kTable,
     "Conductance at the bottom of the profile, as a fraction (with or without a table)", "", 345, 1, 0, 1,
     false, false},
    {TemperatureRange, "temperature_range_C", kRange, "Temperature range, January to December", "degrees C",
     346, 12, 0, 40, false, false},
    {LeafOutDegreeDays, "leaf_out_degree_days", kLeafOut, "Degree days it takes to leaf out", "degree days",
     347, 1, 0, 5000, true, false},
    {DegreeDayBase, "degree_day_base_C", kLeafOut, "Base temperature of the degree days", "degrees C", 348, 1,
     -10, 20, false, false},
    {VpdHalf, "vpd_half_kPa", kStomata, "Vapour pressure deficit that halves the conductance", "kPa", 349, 1,
     0, 10, true, false},
}};

constexpr std::array<std::string_view, 12> kMonthNames{"January",   "February", "March",    "April",
                                                       "May",       "June",     "July",     "August",
                                                       "September", "October",  "November", "December"};

// The items of a value: split at commas when it holds one, else at blanks.
std::vector<std::string_view> Items(std::string_view value)
{
    std::vector<std::string_view> items;
    // A single comma anywhere switches off splitting at blanks: "1 2, 3" gives the two items "1 2"
    // and "3".
    const bool commas = value.find(',') != std::string_view::npos;
    std::size_t start = 0;
    // The bound includes value.size() so that a comma at the end yields an empty last item: for
    // "1," the second pass starts at 2 and adds "". With blanks as separators the search for the
    // next item ends the loop instead, and an empty value gives no items.
    while (start <= value.size()) {
        if (commas) {
            const std::size_t end = std::min(value.find(',', start), value.size());
            items.push_back(TrimBlanks(value.substr(start, end - start)));
            start = end + 1;
        } else {
            start = value.find_first_not_of(' ', start);
            if (start == std::string_view::npos)
                break;
            const std::size_t end = std::min(value.find(' ', start), value.size());
            items.push_back(value.substr(start, end - start));
            start = end;
        }
    }
    return items;
}

} // namespace

std::span<const ModelKey> ModelKeys()
{
    return kModelKeys;
}

const ModelKey* FindModelKey(std::string_view name)
{
    const auto found = std::ranges::find(kModelKeys, name, &ModelKey::name);
    return found == kModelKeys.end() ? nullptr : &*found;
}

const ModelKey& ModelKeyOf(ModelKeyId id)
{
    // The search result is dereferenced with no test for the end, which relies on every ModelKeyId
    // having a row in kModelKeys; add a new id and its row together.
    return *std::ranges::find(kModelKeys, id, &ModelKey::id);
}

std::string ModelKeyList()
{
    std::string list;
    for (const ModelKey& key : kModelKeys)
        list += (list.empty() ? "" : ", ") + std::string(key.name);
    return list;
}

std::string ModelRangeText(const ModelKey& key)
{
    // A round bracket marks an end that is itself outside the range. An empty unit adds no blank
    // after the bracket, so bottom_drain_factor reads "[0, 1]".
    return std::string(key.lowOpen ? "(" : "[") + NumberText(key.low) + ", " + NumberText(key.high) +
           (key.highOpen ? ")" : "]") + (key.unit.empty() ? "" : " " + std::string(key.unit));
}

std::string_view ModelMonthName(std::size_t month)
{
    // A month of 12 or more makes at() throw std::out_of_range.
    return kMonthNames.at(month);
}

std::expected<std::vector<double>, ModelValueProblem> CheckModelValue(const ModelKey& key,
                                                                      std::string_view value)
{
    using Kind = ModelValueProblem::Kind;
    const std::vector<std::string_view> items = Items(TrimBlanks(value));
    // Keys of one number get their own kinds of problem: an empty value is NoValue, "1 2" is
    // NotOneNumber with count 2. For a key of twelve, an empty value falls through to Count with 0
    // items.
    if (key.count == 1 && items.size() != 1)
        return std::unexpected(
            ModelValueProblem{items.empty() ? Kind::NoValue : Kind::NotOneNumber, 0, {}, items.size()});
    if (items.size() != key.count)
        return std::unexpected(ModelValueProblem{Kind::Count, 0, {}, items.size()});
    std::vector<double> numbers;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const auto number = ReadDecimalNumber(TrimBlanks(items[k]));
        // The problem's text is a view into value, so it can be used only as long as the caller's
        // text lives.
        if (!number)
            return std::unexpected(ModelValueProblem{Kind::NotANumber, k, items[k]});
        // Whether an end counts depends on the row: 1 is refused for root_beta, whose range is
        // open there, and accepted for bottom_drain_factor.
        if (!key.Contains(*number))
            return std::unexpected(ModelValueProblem{Kind::OutOfRange, k, items[k]});
        numbers.push_back(*number);
    }
    return numbers;
}

std::optional<double> SoilProfileDepth(const InputDataSet& dataSet)
{
    const auto count = ReadDecimalNumber(TrimBlanks(dataSet.SoilLayerCount));
    // The count must be a whole number from 1 to 5: 2.5, 0 and 6 give none rather than being
    // rounded or limited. This also keeps the index below inside LayerThickness.
    if (!count || *count < 1 || *count > static_cast<double>(kMaxLayers) || *count != std::trunc(*count))
        return std::nullopt;
    double depth = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(*count); ++i) {
        // One unreadable thickness among the counted layers, such as "N/A", gives no depth at all
        // instead of a partial sum; layers beyond the count are not looked at.
        const auto thickness = ReadDecimalNumber(TrimBlanks(dataSet.LayerThickness[i]));
        if (!thickness)
            return std::nullopt;
        depth += *thickness;
    }
    return depth;
}

std::optional<ModelAssignment> SplitModelLine(std::string_view line)
{
    // Only the first "=" separates, so "a = b = c" gives key "a" and value "b = c". Both parts are
    // views into line.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    const std::string_view key = TrimBlanks(line.substr(0, equals));
    if (key.empty())
        return std::nullopt;
    return ModelAssignment{key, TrimBlanks(line.substr(equals + 1))};
}

std::optional<std::string> ModelKeyText(std::span<const std::string> lines, std::string_view key)
{
    for (const std::string& line : lines) {
        const std::string_view trimmed = TrimBlanks(line);
        if (trimmed.empty() || trimmed.front() == '#')
            continue;
        // The key is compared exactly as passed in, letter case and blanks included, while
        // SetModelKey trims its key first.
        if (const auto assignment = SplitModelLine(trimmed); assignment && assignment->key == key)
            return std::string(assignment->value);
    }
    return std::nullopt;
}

void SetModelKey(std::vector<std::string>& lines, std::string_view key, std::string_view value)
{
    const std::string_view name = TrimBlanks(key);
    // Lines starting with "#" need no test here: "# root_beta = 0.9" splits to the key "#
    // root_beta", which differs from "root_beta", so it stays as it is.
    const auto ofKey = [&](const std::string& line) {
        const auto assignment = SplitModelLine(TrimBlanks(line));
        return assignment && assignment->key == name;
    };
    const std::string line = std::string(name) + " = " + std::string(TrimBlanks(value));
    const auto found = std::ranges::find_if(lines, ofKey);
    // Removal takes out every line of the key, since a second one left behind would become the
    // value ModelKeyText finds. Replacement changes just the first line, the one ModelKeyText
    // reads.
    if (TrimBlanks(value).empty()) {
        std::erase_if(lines, ofKey);
        return;
    }
    if (found != lines.end())
        *found = line;
    else
        lines.push_back(line);
}

void SetModelKey(InputDataSet& dataSet, std::string_view key, std::string_view value)
{
    // The section is created before the value is looked at, so even an empty value leaves a data
    // set with a section, one without lines.
    if (!dataSet.ModelSection)
        dataSet.ModelSection.emplace();
    const std::size_t before = dataSet.ModelSection->size();
    SetModelKey(*dataSet.ModelSection, key, value);
    // A line added or removed is no longer where the file had it: messages
    // then count the section's own lines.
    if (dataSet.ModelSection->size() != before)
        dataSet.ModelSectionLine = 0;
}

} // namespace quilvan
