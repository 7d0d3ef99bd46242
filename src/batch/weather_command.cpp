/*
 * Builds a data file from an existing one by replacing its climate with a generated year.
 * RunWeather sorts the arguments into three options and two file names and checks them before it
 * reads anything. It then reads the statistics and the base, generates the days from the
 * statistics, the latitude, the year and the seed, and puts the new climate into the data set.
 * Each failure returns at once and writing is the last step, so a refused argument or input leaves
 * OUT alone.
 */
#include "batch/batch_command.h"

#include "common/leading_number.h"
#include "common/number_format.h"
#include "data/data_file.h"
#include "weather/climate_statistics.h"
#include "weather/generated_climate.h"
#include "weather/weather_generator.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <optional>

namespace quilvan::batch {

namespace {

// Digits only: a sign, a point or a blank is refused rather than read as
// something the user did not mean.
template <class Number> std::optional<Number> WholeNumber(const std::string& text)
{
    Number value{};
    // from_chars would take a minus sign for a signed type and would stop quietly at the first
    // character that is no digit, so the whole text is checked first.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // Digits alone can still be too many for the type: 18446744073709551616 is one past the
    // largest 64-bit seed and comes back as an error here, not wrapped to 0.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

// Writes BASE's parameters with one generated year of weather as OUT's
// climate section.
CommandResult RunWeather(const CommandContext& context)
{
    std::optional<std::string> statisticsPath;
    std::optional<std::string> yearText;
    std::optional<std::string> seedText;
    std::vector<std::string> files;
    // Options and file names may come in any order; only the order of the two files between
    // themselves counts, BASE before OUT.
    for (std::size_t i = 0; i < context.args.size(); ++i) {
        const std::string& arg = context.args[i];
        // Points at the variable that the option fills, so that one block below serves all three;
        // null means that arg is none of them.
        std::optional<std::string>* option = arg == "--climate" ? &statisticsPath
                                             : arg == "--year"  ? &yearText
                                             : arg == "--seed"  ? &seedText
                                                                : nullptr;
        if (option) {
            // The next argument is taken as the value whatever it looks like: "--climate --year"
            // makes "--year" the name of the statistics.
            if (i + 1 == context.args.size())
                return UsageError(arg + " needs a value");
            if (option->has_value())
                return UsageError(arg + " given twice");
            *option = context.args[++i];
        } else if (arg.starts_with("--")) {
            return UsageError("unknown option " + arg);
        } else {
            // A lone "-" comes here too, since it does not start with two dashes, and so can stand
            // for BASE.
            files.push_back(arg);
        }
    }
    if (!statisticsPath || !yearText || !seedText)
        return UsageError("--climate, --year and --seed are all needed");
    if (files.size() != 2)
        return UsageError("weather needs BASE and OUT");
    // Leading zeros pass, so "0042" is the year 42, while "0" and "10000" are numbers that fail
    // the range.
    const auto year = WholeNumber<int>(*yearText);
    if (!year || *year < 1 || *year > 9999)
        return UsageError("the year \"" + *yearText + "\" is no year from 1 to 9999");
    const auto seed = WholeNumber<std::uint64_t>(*seedText);
    if (!seed)
        return UsageError("the seed \"" + *seedText + "\" is no whole number from 0 to 18446744073709551615");
    const std::string& basePath = files[0];
    const std::string& outPath = files[1];
    if (basePath == "-" && *statisticsPath == "-")
        return UsageError("standard input (\"-\") can be read only once: give BASE or STATS as a file");
    // Both inputs are compared with OUT before either is read, so that the result cannot replace
    // what it is made from.
    for (const std::string* input : std::array<const std::string*, 2>{&basePath, &*statisticsPath})
        if (auto distinct = RefuseSameFile(*input, outPath); !distinct)
            return std::unexpected(distinct.error());

    const auto statistics = ReadClimateStatistics(*statisticsPath);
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
    // Taken only after the check above has found the text to be a number. Exactly -90 and 90 pass
    // the range below.
    const double latitude = LeadingNumber(dataSet.Latitude);
    if (latitude < -90.0 || latitude > 90.0)
        return std::unexpected(
            Error{basePath, 1, "the latitude " + dataSet.Latitude + " lies outside -90 to 90 degrees"});

    // The year and the seed go in here and again into MakeGeneratedClimate, which must get the
    // same ones for its text to match the days.
    const auto days = GenerateWeatherYear(*statistics, latitude, *year, *seed);
    // The name only, not the path: the file must not depend on where it was made.
    const std::string statisticsName = std::filesystem::path(*statisticsPath).filename().string();
    const GeneratedClimate climate = MakeGeneratedClimate(statisticsName, *year, *seed, days);
    // Only the two head lines go into the data set; the day rows are handed to WriteDataFile
    // beside it.
    dataSet.ClimateLines[0] = climate.title;
    dataSet.ClimateLines[1] = climate.monthLengthLine;
    // The generated year replaces the base's weather, every year of it.
    dataSet.FurtherClimateBlocks.clear();
    return WriteDataFile(outPath, dataSet, climate.dayRows);
}

} // namespace quilvan::batch
