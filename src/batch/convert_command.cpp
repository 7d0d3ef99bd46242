/*
 * Declares the arguments of the conversion and, when it runs, turns the typed unit words into list
 * positions and hands them with both paths to ConvertLegacyFile. DeclareConvert puts the option
 * values in a ConvertOptions that the returned closure shares, so they outlive the declaration and
 * can be filled in before the closure runs. kUnitOptions drives both halves: an option's index
 * there is also its index in ConvertOptions::units. The converter is called only after each unit
 * given has been recognised and the two paths have passed RefuseSameFile.
 */
#include "batch/batch_command.h"
#include "batch/command_line.h"

#include "legacy/legacy_converter.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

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

// One row per weather quantity: field is the WeatherUnits member that takes the position found in
// entries, which lets one loop set members of different names.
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

struct ConvertOptions {
    std::string legacy;
    std::string out;
    // Indexed as kUnitOptions is; an empty optional means the option was not given, and Convert
    // then leaves that member of WeatherUnits at its default.
    std::array<std::optional<std::string>, kUnitOptions.size()> units;
    bool progress = false;
};

// The position of word among the box's list entries, as the dialog reads a
// typed unit.
std::expected<int, Failure> UnitEntryOf(const UnitOption& option, std::string_view word)
{
    if (const auto entry = UnitEntryNamed(option.entries, word))
        return *entry;
    return InputError(std::string(option.option) + ": unknown " + std::string(option.quantity) + " unit \"" +
                      std::string(word) + "\"; accepted: " + AcceptedUnitSpellings(option.entries));
}

// Converts a legacy input file into a data file, as the conversion dialog
// and its progress window do.
CommandResult Convert(const ConvertOptions& options, const CommandContext& context)
{
    WeatherUnits units;
    for (std::size_t i = 0; i < kUnitOptions.size(); ++i) {
        if (!options.units[i])
            continue;
        const auto entry = UnitEntryOf(kUnitOptions[i], *options.units[i]);
        if (!entry)
            return std::unexpected(entry.error());
        // For index 3, "--temp", this writes units.airTemperature.
        units.*(kUnitOptions[i].field) = *entry;
    }
    // Has to come before the conversion, which would otherwise read and write one and the same
    // file.
    if (auto distinct = RefuseSameFile(options.legacy, options.out); !distinct)
        return distinct;

    PrintedProgress printed(context.err);
    SilentProgress silent;
    const bool shown = options.progress && !context.quiet;
    // The cast gives both branches the common base type, so the reference binds to one of the two
    // locals without a copy; both must outlive the converter call.
    ConversionProgress& progress = shown ? static_cast<ConversionProgress&>(printed) : silent;
    const auto converted = ConvertLegacyFile(options.legacy, options.out, units, progress);
    // A failed conversion leaves here, so the completion lines below are printed for a successful
    // one only.
    if (!converted)
        return converted;
    // The progress window's last step after the converter returns.
    progress.SetPercentage(100);
    progress.SetOperation("Conversion COMPLETED!");
    return {};
}

} // namespace

CommandRun DeclareConvert(CLI::App& command)
{
    auto options = std::make_shared<ConvertOptions>();
    command.description(
        "convert a legacy input file into a data file, the weather data from the units named");
    Argument(command, "LEGACY", options->legacy, "the legacy input file to read");
    Argument(command, "OUT", options->out, "the data file to write (not LEGACY)");
    for (std::size_t i = 0; i < kUnitOptions.size(); ++i) {
        const UnitOption& unit = kUnitOptions[i];
        // Binds the option to the optional of the same index, the pairing Convert relies on.
        Value(command, std::string(unit.option), "UNIT", options->units[i],
              "the unit of the " + std::string(unit.quantity) + " in LEGACY: " +
                  AcceptedUnitSpellings(unit.entries) + "; default: " + std::string(unit.entries.front()));
    }
    Flag(command, "--progress", options->progress,
         "print the steps and percentages the progress window shows, on standard error");
    command.footer("A unit is one of the conversion window's list entries or a standard spelling of it; "
                   "mm, MJ/m2, kPa and kelvin are converted too.");
    return [options](const CommandContext& context) { return Convert(*options, context); };
}

} // namespace quilvan::batch
