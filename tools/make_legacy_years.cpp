// make_legacy_years BASE STATS FIRST_YEAR COUNT SEED OUT
//
// Writes a legacy input file of COUNT consecutive years of weather, one
// block a year from FIRST_YEAR on, each generated from the station
// statistics STATS (seed SEED) for BASE's watershed. CR LF line ends,
// weather in the data file's units. For trying and testing several years.
#include "common/error.h"
#include "common/file_io.h"
#include "common/leading_number.h"
#include "data/data_file.h"
#include "data/input_data_set.h"
#include "legacy_writer.h"
#include "weather/climate_statistics.h"
#include "weather/generated_climate.h"
#include "weather/weather_generator.h"

#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

using namespace quilvan;

namespace {

// Accepts text only if from_chars reads it through to its end, so "12x", " 12" and "+12" give
// nullopt, and so does a number too large for Number. With the unsigned seed type "-1" is refused
// too, since a minus sign is read for signed types only.
template <class Number> std::optional<Number> Whole(const std::string& text)
{
    Number value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Reads both inputs, builds the years in memory and writes once at the end, so a failure in
// reading or in laying out the file returns before outPath is touched.
std::expected<void, Error> Run(const std::string& basePath, const std::string& statisticsPath, int firstYear,
                               int count, std::uint64_t seed, const std::string& outPath)
{
    const auto statistics = ReadClimateStatistics(statisticsPath);
    if (!statistics)
        return std::unexpected(statistics.error());
    InputDataSet dataSet;
    if (const auto read = ReadDataFile(basePath, dataSet); !read)
        return std::unexpected(read.error());
    const double latitude = LeadingNumber(dataSet.Latitude);
    const std::string statisticsName = std::filesystem::path(statisticsPath).filename().string();
    std::vector<legacy::WeatherBlock> blocks;
    // Year 1999 with count 3 gives blocks for 1999, 2000 and 2001, in that order. The seed is the
    // same in each call; only the year differs.
    for (int year = firstYear; year < firstYear + count; ++year) {
        const auto days = GenerateWeatherYear(*statistics, latitude, year, seed);
        GeneratedClimate climate = MakeGeneratedClimate(statisticsName, year, seed, days);
        // The day rows are moved out of climate, which is why it is not const; it is not used
        // again after this.
        blocks.push_back({climate.title, climate.monthLengthLine, std::move(climate.dayRows)});
    }
    const auto bytes = legacy::LegacyFile(dataSet, blocks, legacy::kDefaultUnitsCrLf);
    if (!bytes)
        return std::unexpected(Error{basePath, 0, bytes.error()});
    return WriteFileAtomically(outPath, *bytes);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The size is tested before indexing, so a wrong argument count leaves the optionals empty and
    // ends in the usage text.
    const auto firstYear = args.size() == 6 ? Whole<int>(args[2]) : std::nullopt;
    const auto count = args.size() == 6 ? Whole<int>(args[3]) : std::nullopt;
    const auto seed = args.size() == 6 ? Whole<std::uint64_t>(args[4]) : std::nullopt;
    // The empty optionals are ruled out before the values are read. The last year may be 9999 at
    // most: 9998 with count 2 passes, with count 3 it is refused.
    if (!firstYear || !count || !seed || *firstYear < 1 || *count < 1 || *count > 99 ||
        *firstYear + *count - 1 > 9999) {
        std::cerr << "usage: make_legacy_years BASE STATS FIRST_YEAR COUNT(1-99) SEED OUT\n";
        return 2;
    }
    if (const auto done = Run(args[0], args[1], *firstYear, *count, *seed, args[5]); !done) {
        std::cerr << "make_legacy_years: " << done.error().Message() << '\n';
        return 2;
    }
    return 0;
}
