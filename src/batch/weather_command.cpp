#include "batch/batch_command.h"
#include "batch/command_line.h"

#include "common/leading_number.h"
#include "common/number_format.h"
#include "data/data_file.h"
#include "weather/climate_statistics.h"
#include "weather/generated_climate.h"
#include "weather/weather_generator.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <memory>
#include <optional>

namespace quilvan::batch {

namespace {

// Digits only: a sign, a point or a blank is refused rather than read as
// something the user did not mean.
template <class Number> std::optional<Number> WholeNumber(const std::string& text)
{
    Number value{};
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

struct WeatherOptions {
    std::optional<std::string> statistics;
    std::optional<std::string> year;
    std::optional<std::string> seed;
    std::string base;
    std::string out;
};

// Writes BASE's parameters with one generated year of weather as OUT's
// climate section.
CommandResult Weather(const WeatherOptions& options)
{
    const std::string& yearText = *options.year;
    const std::string& seedText = *options.seed;
    const auto year = WholeNumber<int>(yearText);
    if (!year || *year < 1 || *year > 9999)
        return UsageError("the year \"" + yearText + "\" is no year from 1 to 9999");
    const auto seed = WholeNumber<std::uint64_t>(seedText);
    if (!seed)
        return UsageError("the seed \"" + seedText + "\" is no whole number from 0 to 18446744073709551615");
    const std::string& basePath = options.base;
    const std::string& outPath = options.out;
    const std::string& statisticsPath = *options.statistics;
    if (basePath == "-" && statisticsPath == "-")
        return UsageError("standard input (\"-\") can be read only once: give BASE or STATS as a file");
    for (const std::string* input : std::array<const std::string*, 2>{&basePath, &statisticsPath})
        if (auto distinct = RefuseSameFile(*input, outPath); !distinct)
            return distinct;

    const auto statistics = ReadClimateStatistics(statisticsPath);
    if (!statistics)
        return std::unexpected(statistics.error());
    InputDataSet dataSet;
    const auto read = ReadDataFile(basePath, dataSet);
    if (!read)
        return std::unexpected(read.error());
    // Clear sky depends on the latitude; without one the bound would be a guess.
    if (!ParseDecimalText(dataSet.Latitude))
        return std::unexpected(Error{basePath, 1,
                                     "the latitude \"" + dataSet.Latitude +
                                         "\" is no number; the generated radiation needs it"});
    const double latitude = LeadingNumber(dataSet.Latitude);
    if (latitude < -90.0 || latitude > 90.0)
        return std::unexpected(
            Error{basePath, 1, "the latitude " + dataSet.Latitude + " lies outside -90 to 90 degrees"});

    const auto days = GenerateWeatherYear(*statistics, latitude, *year, *seed);
    // The name only, not the path: the file must not depend on where it was made.
    const std::string statisticsName = std::filesystem::path(statisticsPath).filename().string();
    const GeneratedClimate climate = MakeGeneratedClimate(statisticsName, *year, *seed, days);
    dataSet.ClimateLines[0] = climate.title;
    dataSet.ClimateLines[1] = climate.monthLengthLine;
    // The generated year replaces the base's weather, every year of it.
    dataSet.FurtherClimateBlocks.clear();
    return WriteDataFile(outPath, dataSet, climate.dayRows);
}

} // namespace

CommandRun DeclareWeather(CLI::App& command)
{
    auto options = std::make_shared<WeatherOptions>();
    command.description("write BASE's parameters with one generated year of weather as OUT");
    Value(command, "--climate", "STATS", options->statistics,
          "the station's monthly climate statistics the weather is drawn from")
        ->required();
    Value(command, "--year", "YYYY", options->year, "the calendar year to generate, 1 to 9999")->required();
    Value(command, "--seed", "N", options->seed,
          "the random seed, 0 to 18446744073709551615: the same seed gives the same weather")
        ->required();
    Argument(command, "BASE", options->base, "the data file whose parameters are kept");
    Argument(command, "OUT", options->out, "the data file to write (not BASE nor STATS)");
    return [options](const CommandContext&) { return Weather(*options); };
}

} // namespace quilvan::batch
