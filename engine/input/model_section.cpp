/*
 * Turns the "key = value" lines of the model section into typed options and applies them to the
 * parameters. A value goes through ModelValue whether it comes from a section's line or from
 * SetModelOption, so both refuse it in the same words. ModelValue returns plain text;
 * ParseModelSection adds the place and the message code, and ReadModelSection hands the result to
 * the reader. The soil layers must be in p before ReadModelSection, and the options, the latitude
 * and the leaf fall date before FindWarmthLeafOut.
 */
#include "input/model_section.h"

#include "processes/leaf_out.h"
#include "processes/root_uptake.h"

#include "common/text.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace quilvan {

namespace {

// Builds a Range from the key's bounds just for its Text() in the message; CheckModelValue has
// already judged the value.
Range ValueRange(const ModelKey& key)
{
    return {key.low, key.high, key.lowOpen, key.highOpen, std::string(key.unit)};
}

} // namespace

// CheckModelValue decides and this function words the refusal. Success hands on the numbers it
// parsed.
std::expected<std::vector<double>, std::string> ModelValue(const ModelKey& key, std::string_view value)
{
    auto numbers = CheckModelValue(key, value);
    if (numbers)
        return *std::move(numbers);
    using Kind = ModelValueProblem::Kind;
    const ModelValueProblem& problem = numbers.error();
    const std::string subject = std::string(key.name) + " " + Quoted(TrimBlanks(value));
    // A key of one number quotes the whole value. A key of several names the month and quotes that
    // item alone, so the bad number can be found among the others.
    const std::string which = key.count == 1
                                  ? subject
                                  : std::string(key.name) + " " + std::string(ModelMonthName(problem.item)) +
                                        " " + Quoted(problem.text);
    switch (problem.kind) {
    case Kind::NoValue:
        return std::unexpected(subject + ": no value");
    case Kind::NotOneNumber:
        return std::unexpected(subject + ": not a number");
    case Kind::Count:
        return std::unexpected(subject + ": " + std::to_string(problem.count) + " numbers, expected " +
                               std::to_string(key.count) + " (January to December)");
    case Kind::NotANumber:
        return std::unexpected(which + ": not a number");
    // Leaves the switch for the return below it, so that the function ends in a return whatever
    // the kind.
    case Kind::OutOfRange:
        break;
    }
    return std::unexpected(which + ": must be in " + ValueRange(key).Text());
}

// The name is trimmed before the lookup, so blanks around it do not matter. An unknown name is
// answered with the list of keys there are.
std::expected<std::vector<double>, std::string> ModelValue(std::string_view key, std::string_view value)
{
    const ModelKey* found = FindModelKey(TrimBlanks(key));
    if (!found)
        return std::unexpected("unknown model key " + Quoted(TrimBlanks(key)) + " (the keys are " +
                               ModelKeyList() + ")");
    return ModelValue(*found, value);
}

// Stops at the first problem, so no partly filled options are returned. A key that is not given
// leaves its member as ModelOptions sets it.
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
    // One slot for each key of the table, holding the index of the line that gave it. It is
    // optional because index 0 is a real line and could not stand for "not seen".
    std::vector<std::optional<std::size_t>> seen(ModelKeys().size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string_view line = TrimBlanks(lines[k]);
        if (line.empty() || line.front() == '#')
            continue;
        const auto assignment = SplitModelLine(line);
        if (!assignment)
            return fail(kModelLine, k, Quoted(line) + ": not key = value");
        const ModelKey* key = FindModelKey(assignment->key);
        if (!key)
            return fail(kModelUnknownKey, k,
                        "unknown key " + Quoted(assignment->key) + " (the model section takes " +
                            ModelKeyList() + ")");
        // The key's position in the table is found by pointer subtraction, so key must point into
        // ModelKeys() itself and not at a copy.
        auto& first = seen[static_cast<std::size_t>(key - ModelKeys().data())];
        if (first)
            return fail(kModelRepeatedKey, k,
                        std::string(key->name) + " given again (first on " + place(*first) + ")");
        first = k;
        const auto numbers = ModelValue(*key, assignment->value);
        if (!numbers)
            return fail(key->code, k, numbers.error());
        // The one number of a scalar key; the temperature range below takes its twelve from
        // numbers instead.
        const double value = numbers->front();
        switch (key->id) {
        case ModelKeyId::RootBeta:
            options.rootBeta = value;
            break;
        case ModelKeyId::WaterTableDepth:
            // This limit depends on the soil, so the key's fixed range cannot hold it. With a
            // profile of 120 cm, 120 is accepted and 119.9 refused.
            if (value < profileDepth)
                return fail(key->code, k,
                            std::string(key->name) + " " + Quoted(assignment->value) +
                                ": must be at least the depth of the soil profile, " + Short(profileDepth) +
                                " cm");
            options.waterTableDepth = value;
            break;
        case ModelKeyId::BottomDrainFactor:
            options.bottomDrainFactor = value;
            break;
        case ModelKeyId::TemperatureRange: {
            // Exactly twelve numbers are copied, so this key's count in the table must stay 12.
            std::array<double, 12> range{};
            std::copy_n(numbers->begin(), 12, range.begin());
            options.temperatureRange = range;
            break;
        }
        case ModelKeyId::LeafOutDegreeDays:
            options.leafOutDegreeDays = value;
            break;
        case ModelKeyId::DegreeDayBase:
            options.degreeDayBase = value;
            break;
        case ModelKeyId::VpdHalf:
            options.vpdHalf = value;
            break;
        }
    }
    return options;
}

// The value is checked before anything is written, so a refusal leaves the data set as it was. A
// water table is compared with the profile's depth later, in ParseModelSection.
std::expected<void, std::string> SetModelOption(InputDataSet& dataSet, std::string_view key,
                                                std::string_view value)
{
    if (auto checked = ModelValue(key, value); !checked)
        return std::unexpected(checked.error());
    SetModelKey(dataSet, key, value);
    return {};
}

// Returns false just for a refused section. A data set without one is a success and leaves
// p.options untouched.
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
    // ModelSectionLine is the line of the heading, so the contents start one further on: 40 gives
    // 41. The 0 of a section that has no file line is passed on as 0.
    const int firstLine = dataSet.ModelSectionLine > 0 ? dataSet.ModelSectionLine + 1 : 0;
    auto options = ParseModelSection(*dataSet.ModelSection, firstLine, depth);
    if (!options) {
        reader.Fail(options.error().code, options.error().text);
        return false;
    }
    p.options = *options;
    // Root weights are worked out from the options just stored; without root_beta,
    // p.layerRootWeight is left alone.
    if (p.options.rootBeta)
        p.layerRootWeight = GaleGrigalRootWeights(thickness, *p.options.rootBeta);
    return true;
}

// Does nothing unless leaf-out by degree days was asked for. A year that falls short is warned of
// and does not fail.
void FindWarmthLeafOut(FieldReader& reader, const ClimateSeries& climate, ModelParameters& p)
{
    if (!p.options.leafOutDegreeDays)
        return;
    // The mean temperature of each day of the year, from the days in the
    // order the block holds them.
    const int yearLength = climate.YearLength();
    // Indexed by day of the year minus 1. A day the block has no record for keeps 0.
    std::vector<double> temperature(static_cast<std::size_t>(yearLength), 0.0);
    std::size_t record = 0;
    // m counts the block's months and calendar is the month of the year each one is. If the first
    // is July of a 365-day year, before is 181 and the first record lands at index 181, day 182.
    for (int m = 1; m <= 12; ++m) {
        const int calendar = climate.CalendarMonth(m);
        int before = 0;
        for (int c = 1; c < calendar; ++c)
            before += climate.monthLength[static_cast<std::size_t>(c - 1)];
        const int length = climate.monthLength[static_cast<std::size_t>(calendar - 1)];
        // record runs on from month to month and is not reset. It advances in the loop header, so
        // a day past the year's end uses up its record without being written.
        for (int d = 1; d <= length && record < climate.days.size(); ++d, ++record)
            if (before + d <= yearLength)
                temperature[static_cast<std::size_t>(before + d - 1)] = climate.days[record].temperature;
    }
    const double threshold = *p.options.leafOutDegreeDays;
    const double base = p.options.degreeDayBase;
    const WarmthLeafOut leafOut = WarmthLeafOutDay(temperature, p.latitude, threshold, base, p.leafFallStart);
    // Stored even when empty, so that no day from an earlier call stays in p.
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
