#include "batch/batch_command.h"

#include "legacy/legacy_converter.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace quilvan::batch {

namespace {

// Prints what the progress window would show, one line per report.
class PrintedProgress final : public ConversionProgress {
public:
    explicit PrintedProgress(std::ostream& out) : m_out(out) {}
    void SetOperation(std::string_view text) override { m_out << text << '\n'; }
    void SetPercentage(int percentage) override
    {
        m_percentage = percentage;
        m_out << percentage << "%\n";
    }
    int Percentage() const override { return m_percentage; }

private:
    std::ostream& m_out;
    int m_percentage = 0;
};

struct UnitOption {
    std::string_view option;
    std::string_view quantity;
    std::span<const std::string_view> entries;
    int WeatherUnits::*field;
};

const std::array<UnitOption, 5> kUnitOptions = {{
    {"--precip", "precipitation", kPrecipitationUnitEntries, &WeatherUnits::precipitation},
    {"--solar", "solar radiation", kSolarRadiationUnitEntries, &WeatherUnits::solarRadiation},
    {"--vapor", "vapor pressure", kVapourPressureUnitEntries, &WeatherUnits::vapourPressure},
    {"--temp", "air temperature", kAirTemperatureUnitEntries, &WeatherUnits::airTemperature},
    {"--wind", "wind speed", kWindSpeedUnitEntries, &WeatherUnits::windSpeed},
}};

// The position of word among the box's list entries, as the dialog reads a
// typed unit.
std::expected<int, Failure> UnitEntryOf(const UnitOption& option, std::string_view word)
{
    if (const auto entry = UnitEntryNamed(option.entries, word))
        return *entry;
    return UsageError("unknown " + std::string(option.quantity) + " unit \"" + std::string(word) +
                      "\"; valid: " + UnitEntryList(option.entries));
}

} // namespace

// Converts a legacy input file into a data file, as the conversion dialog
// and its progress window do.
CommandResult RunConvert(const CommandContext& context)
{
    std::vector<std::string> paths;
    WeatherUnits units;
    bool showProgress = false;
    for (std::size_t i = 0; i < context.args.size(); ++i) {
        const std::string& arg = context.args[i];
        if (arg == "--progress") {
            showProgress = true;
            continue;
        }
        const auto option = std::ranges::find(kUnitOptions, std::string_view(arg), &UnitOption::option);
        if (option != kUnitOptions.end()) {
            if (i + 1 == context.args.size())
                return UsageError(arg + " needs a unit");
            const auto entry = UnitEntryOf(*option, context.args[++i]);
            if (!entry)
                return std::unexpected(entry.error());
            units.*(option->field) = *entry;
            continue;
        }
        if (arg.starts_with("--"))
            return UsageError("unknown option " + arg);
        paths.push_back(arg);
    }
    if (paths.size() != 2)
        return UsageError("convert needs LEGACY and OUT");
    if (auto distinct = RefuseSameFile(paths[0], paths[1]); !distinct)
        return std::unexpected(distinct.error());

    PrintedProgress printed(context.err);
    SilentProgress silent;
    ConversionProgress& progress = showProgress ? static_cast<ConversionProgress&>(printed) : silent;
    const auto converted = ConvertLegacyFile(paths[0], paths[1], units, progress);
    if (!converted)
        return converted;
    // The progress window's last step after the converter returns.
    progress.SetPercentage(100);
    progress.SetOperation("Conversion COMPLETED!");
    return {};
}

} // namespace quilvan::batch
