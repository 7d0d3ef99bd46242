#include "input/model_section.h"

#include "processes/leaf_out.h"
#include "processes/root_uptake.h"

#include "common/text.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace quilvan {

namespace {

constexpr std::array<ModelKey, 7> kModelKeys{{
    {"root_beta", "Roots in every layer: the root distribution's beta", "per cm", kRootBeta, 1, 0, 1, true,
     true},
    {"water_table_depth_cm", "A water table under the profile: its depth below the surface", "cm",
     kWaterTableDepth, 1, 0, 1e5, true, false},
    {"bottom_drain_factor", "Conductance at the bottom of the profile, as a fraction", "", kBottomDrainFactor,
     1, 0, 1, false, false},
    {"temperature_range_C", "The day's temperature range, January to December", "degrees C",
     kTemperatureRange, 12, 0, 40, false, false},
    {"leaf_out_degree_days", "Leaf-out from warmth: the degree days it takes", "degree days",
     kLeafOutDegreeDays, 1, 0, 5000, true, false},
    {"degree_day_base_C", "The base temperature of the degree days", "degrees C", kDegreeDayBase, 1, -10, 20,
     false, false},
    {"vpd_half_kPa", "Stomata that respond to dry air: the deficit that halves the conductance", "kPa",
     kVpdHalf, 1, 0, 10, true, false},
}};

constexpr std::array<std::string_view, 12> kMonthNames{"January",   "February", "March",    "April",
                                                       "May",       "June",     "July",     "August",
                                                       "September", "October",  "November", "December"};

std::string KeyList()
{
    std::string list;
    for (const ModelKey& key : kModelKeys)
        list += (list.empty() ? "" : ", ") + std::string(key.name);
    return list;
}

// The items of a value: split at commas when it holds one, else at blanks.
std::vector<std::string_view> Items(std::string_view value)
{
    std::vector<std::string_view> items;
    const bool commas = value.find(',') != std::string_view::npos;
    std::size_t start = 0;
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

struct Assignment {
    std::string_view key;
    std::string_view value;
};

// "key = value", or none when the line has no "=" or nothing before it.
std::optional<Assignment> SplitAssignment(std::string_view line)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    const std::string_view key = TrimBlanks(line.substr(0, equals));
    if (key.empty())
        return std::nullopt;
    return Assignment{key, TrimBlanks(line.substr(equals + 1))};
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

std::expected<std::vector<double>, std::string> ModelValue(const ModelKey& key, std::string_view value)
{
    const std::string subject = std::string(key.name) + " " + Quoted(TrimBlanks(value));
    const std::vector<std::string_view> items = Items(TrimBlanks(value));
    if (key.count == 1 && items.size() != 1)
        return std::unexpected(subject + ": " + (items.empty() ? "no value" : "not a number"));
    if (items.size() != key.count)
        return std::unexpected(subject + ": " + std::to_string(items.size()) + " numbers, expected " +
                               std::to_string(key.count) + " (January to December)");
    const Range range = key.ValueRange();
    std::vector<double> numbers;
    for (std::size_t k = 0; k < items.size(); ++k) {
        // "N/A" is no number here: an absent key is what turns a process off.
        const std::string item(items[k]);
        const auto number = StrictNumber(item);
        const std::string which =
            key.count == 1 ? subject
                           : std::string(key.name) + " " + std::string(kMonthNames[k]) + " " + Quoted(item);
        if (!number)
            return std::unexpected(which + ": not a number");
        if (!range.Contains(*number))
            return std::unexpected(which + ": must be in " + range.Text());
        numbers.push_back(*number);
    }
    return numbers;
}

std::expected<std::vector<double>, std::string> ModelValue(std::string_view key, std::string_view value)
{
    const ModelKey* found = FindModelKey(TrimBlanks(key));
    if (!found)
        return std::unexpected("unknown model key " + Quoted(TrimBlanks(key)) + " (the keys are " +
                               KeyList() + ")");
    return ModelValue(*found, value);
}

std::expected<ModelOptions, EngineFailure> ParseModelSection(std::span<const std::string> lines,
                                                             int firstLine, double profileDepth)
{
    const auto place = [&](std::size_t k) {
        return firstLine > 0 ? "line " + std::to_string(firstLine + static_cast<int>(k))
                             : "model section line " + std::to_string(k + 1);
    };
    const auto fail = [&](int code, std::size_t k, const std::string& text) {
        return std::unexpected(EngineFailure{code, place(k) + ": " + text});
    };
    ModelOptions options;
    std::array<std::optional<std::size_t>, kModelKeys.size()> seen;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string_view line = TrimBlanks(lines[k]);
        if (line.empty() || line.front() == '#')
            continue;
        const auto assignment = SplitAssignment(line);
        if (!assignment)
            return fail(kModelLine, k, Quoted(line) + ": not key = value");
        const ModelKey* key = FindModelKey(assignment->key);
        if (!key)
            return fail(kModelUnknownKey, k,
                        "unknown key " + Quoted(assignment->key) + " (the model section takes " + KeyList() +
                            ")");
        auto& first = seen[static_cast<std::size_t>(key - kModelKeys.data())];
        if (first)
            return fail(kModelRepeatedKey, k,
                        std::string(key->name) + " given again (first on " + place(*first) + ")");
        first = k;
        const auto numbers = ModelValue(*key, assignment->value);
        if (!numbers)
            return fail(key->code, k, numbers.error());
        const double value = numbers->front();
        switch (key->code) {
        case kRootBeta:
            options.rootBeta = value;
            break;
        case kWaterTableDepth:
            if (value < profileDepth)
                return fail(key->code, k,
                            std::string(key->name) + " " + Quoted(assignment->value) +
                                ": must be at least the depth of the soil profile, " + Short(profileDepth) +
                                " cm");
            options.waterTableDepth = value;
            break;
        case kBottomDrainFactor:
            options.bottomDrainFactor = value;
            break;
        case kTemperatureRange: {
            std::array<double, 12> range{};
            std::copy_n(numbers->begin(), 12, range.begin());
            options.temperatureRange = range;
            break;
        }
        case kLeafOutDegreeDays:
            options.leafOutDegreeDays = value;
            break;
        case kDegreeDayBase:
            options.degreeDayBase = value;
            break;
        default:
            options.vpdHalf = value;
            break;
        }
    }
    return options;
}

void SetModelKey(std::vector<std::string>& lines, std::string_view key, std::string_view value)
{
    const std::string_view name = TrimBlanks(key);
    const auto ofKey = [&](const std::string& line) {
        const auto assignment = SplitAssignment(TrimBlanks(line));
        return assignment && assignment->key == name;
    };
    const std::string line = std::string(name) + " = " + std::string(TrimBlanks(value));
    const auto found = std::ranges::find_if(lines, ofKey);
    if (TrimBlanks(value).empty()) {
        std::erase_if(lines, ofKey);
        return;
    }
    if (found != lines.end())
        *found = line;
    else
        lines.push_back(line);
}

std::expected<void, std::string> SetModelOption(InputDataSet& dataSet, std::string_view key,
                                                std::string_view value)
{
    if (auto checked = ModelValue(key, value); !checked)
        return std::unexpected(checked.error());
    if (!dataSet.ModelSection)
        dataSet.ModelSection.emplace();
    const std::size_t before = dataSet.ModelSection->size();
    SetModelKey(*dataSet.ModelSection, key, value);
    // A line added or removed is no longer where the file had it: messages
    // then count the section's own lines.
    if (dataSet.ModelSection->size() != before)
        dataSet.ModelSectionLine = 0;
    return {};
}

bool ReadModelSection(FieldReader& reader, const InputDataSet& dataSet, ModelParameters& p)
{
    if (!dataSet.ModelSection)
        return true;
    std::vector<double> thickness;
    double depth = 0;
    for (const SoilLayer& layer : p.layers) {
        thickness.push_back(layer.thickness);
        depth += layer.thickness;
    }
    const int firstLine = dataSet.ModelSectionLine > 0 ? dataSet.ModelSectionLine + 1 : 0;
    auto options = ParseModelSection(*dataSet.ModelSection, firstLine, depth);
    if (!options) {
        reader.Fail(options.error().code, options.error().text);
        return false;
    }
    p.options = *options;
    if (p.options.rootBeta)
        p.layerRootWeight = GaleGrigalRootWeights(thickness, *p.options.rootBeta);
    return true;
}

void FindWarmthLeafOut(FieldReader& reader, const ClimateSeries& climate, ModelParameters& p)
{
    if (!p.options.leafOutDegreeDays)
        return;
    // The mean temperature of each day of the year, from the days in the
    // order the block holds them.
    const int yearLength = climate.YearLength();
    std::vector<double> temperature(static_cast<std::size_t>(yearLength), 0.0);
    std::size_t record = 0;
    for (int m = 1; m <= 12; ++m) {
        const int calendar = climate.CalendarMonth(m);
        int before = 0;
        for (int c = 1; c < calendar; ++c)
            before += climate.monthLength[static_cast<std::size_t>(c - 1)];
        const int length = climate.monthLength[static_cast<std::size_t>(calendar - 1)];
        for (int d = 1; d <= length && record < climate.days.size(); ++d, ++record)
            if (before + d <= yearLength)
                temperature[static_cast<std::size_t>(before + d - 1)] = climate.days[record].temperature;
    }
    const double threshold = *p.options.leafOutDegreeDays;
    const double base = p.options.degreeDayBase;
    const WarmthLeafOut leafOut = WarmthLeafOutDay(temperature, p.latitude, threshold, base, p.leafFallStart);
    p.warmthLeafOutDay = leafOut.day;
    if (leafOut.day)
        return;
    const bool north = DegreeDayRestart(p.latitude, yearLength) == 1;
    char sum[32];
    std::snprintf(sum, sizeof sum, "%.1f", leafOut.sum);
    reader.Warn(kNoLeafOut, std::string("no leaf-out this year: the degree days above ") + Short(base) +
                                " C from " + (north ? "1 January" : "1 July") + " reach " + sum +
                                " before LeafFallStart (day " + std::to_string(p.leafFallStart) +
                                "), short of leaf_out_degree_days " + Short(threshold) +
                                ": the leaf area stays at MinLeafAreaIndex all year");
}

} // namespace quilvan
