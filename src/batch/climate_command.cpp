#include "batch/batch_command.h"

#include "common/file_io.h"
#include "common/number_format.h"
#include "common/program_folder.h"
#include "data/data_file.h"
#include "station/station_climate.h"
#include "station/station_table.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>

namespace quilvan::batch {

namespace {

struct ClimateArguments {
    std::string station;
    std::string out;
    std::string base;
    StationOptions options;
};

// The options as texts, read by the core's own number and date rules, so
// that "--wind-height 1,5" is refused as the table's cells would be.
struct OptionTexts {
    std::string windHeight;
    std::string dateFormat;
    std::string delimiter;
    std::string fillGaps;
};

std::unique_ptr<CLI::App> MakeParser(ClimateArguments& arguments, OptionTexts& texts)
{
    auto app = std::make_unique<CLI::App>(
        "Turns a daily station table into a data file: BASE's parameters and one climate block a calendar "
        "year. Columns are named with their units (see docs/station-import.md).",
        "quilvan-batch climate");
    app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app->add_option("STATION", arguments.station, "the station table (comma, semicolon or tab between cells)")
        ->required();
    app->add_option("--out", arguments.out, "the data file to write")->required();
    app->add_option("--base", arguments.base,
                    "the data file whose parameters are kept (default: default.in)");
    app->add_option(
        "--wind-height", texts.windHeight,
        "metres above the ground at which the wind was measured (default 2; 10 at most stations)");
    app->add_option("--date-format", texts.dateFormat, "YYYY-MM-DD (default), DD.MM.YYYY or MM/DD/YYYY");
    app->add_option("--delimiter", texts.delimiter, "comma, semicolon or tab (default: found in the header)");
    app->add_flag("--decimal-comma", arguments.options.decimalComma, "numbers are written as 12,5");
    app->add_option("--fill-gaps", texts.fillGaps,
                    "fill gaps in the dates of up to N days by linear interpolation (default 0)");
    app->add_flag("--drop-partial-years", arguments.options.dropPartialYears,
                  "leave out an incomplete first or last year instead of refusing the table");
    return app;
}

std::expected<void, Failure> ReadOptionTexts(const OptionTexts& texts, StationOptions& options)
{
    if (!texts.windHeight.empty()) {
        const auto height = StationNumber(texts.windHeight, false);
        if (!height || *height < kMinWindHeight || *height > kMaxWindHeight)
            return UsageError("the wind height \"" + texts.windHeight + "\" is no number of metres from " +
                              NumberText(kMinWindHeight) + " to " + NumberText(kMaxWindHeight));
        options.windHeight = *height;
    }
    if (!texts.dateFormat.empty()) {
        const auto format = DateFormatNamed(texts.dateFormat);
        if (!format)
            return UsageError("the date format \"" + texts.dateFormat +
                              "\" is none of YYYY-MM-DD, DD.MM.YYYY and MM/DD/YYYY");
        options.dateFormat = *format;
    }
    if (!texts.delimiter.empty()) {
        const auto delimiter = DelimiterNamed(texts.delimiter);
        if (!delimiter)
            return UsageError("the delimiter \"" + texts.delimiter +
                              "\" is none of comma, semicolon and tab");
        options.delimiter = *delimiter;
    }
    if (!texts.fillGaps.empty()) {
        int days = -1;
        const char* end = texts.fillGaps.data() + texts.fillGaps.size();
        const auto [ptr, ec] = std::from_chars(texts.fillGaps.data(), end, days);
        if (ec != std::errc() || ptr != end || days < 0 || days > 366 ||
            texts.fillGaps.find_first_not_of("0123456789") != std::string::npos)
            return UsageError("the gap length \"" + texts.fillGaps +
                              "\" is no whole number of days from 0 to 366");
        options.fillGaps = days;
    }
    return {};
}

std::expected<ClimateArguments, Failure> ParseArguments(const CommandContext& context, bool& help)
{
    ClimateArguments arguments;
    OptionTexts texts;
    const auto app = MakeParser(arguments, texts);
    // Said in the words of the other commands rather than the parser's.
    std::vector<std::string> seen;
    for (const std::string& arg : context.args) {
        if (!arg.starts_with("--"))
            continue;
        const std::string name = arg.substr(0, arg.find('='));
        if (std::ranges::find(seen, name) != seen.end())
            return UsageError(name + " given twice");
        seen.push_back(name);
    }
    std::vector<std::string> reversed(context.args.rbegin(), context.args.rend());
    try {
        app->parse(reversed);
    } catch (const CLI::CallForHelp&) {
        context.out << app->help();
        help = true;
        return arguments;
    } catch (const CLI::ParseError& error) {
        return UsageError(error.what());
    }
    if (auto ok = ReadOptionTexts(texts, arguments.options); !ok)
        return std::unexpected(ok.error());
    if (arguments.base.empty())
        arguments.base = FormProgramPath(ResourceFolder(ProgramFolder()), "default.in");
    return arguments;
}

std::string ColumnLine(const StationColumn& column, const StationOptions& options)
{
    const StationUnit& unit = column.unit;
    std::string line = column.name + ": " + std::string(QuantityText(unit.quantity));
    if (unit.quantity == StationQuantity::Date)
        return line + " as " + std::string(DateFormatText(options.dateFormat));
    line += " in " + std::string(unit.unit);
    if (unit.quantity == StationQuantity::Wind)
        line += options.windHeight == 2.0 ? " at 2 m (another height: --wind-height)"
                                          : " at " + NumberText(options.windHeight) +
                                                " m, brought to 2 m by the FAO-56 log profile";
    if (unit.quantity == StationQuantity::RelativeHumidity)
        line += ", with the temperature giving the vapour pressure (FAO-56)";
    return line;
}

} // namespace

// Reads the whole station table before anything is written, so a refused
// table leaves no data file and an existing one untouched.
CommandResult RunClimate(const CommandContext& context)
{
    bool help = false;
    const auto arguments = ParseArguments(context, help);
    if (!arguments)
        return std::unexpected(arguments.error());
    if (help)
        return {};
    for (const std::string* input : {&arguments->station, &arguments->base})
        if (auto distinct = RefuseSameFile(*input, arguments->out); !distinct)
            return std::unexpected(distinct.error());

    InputDataSet dataSet;
    if (const auto read = ReadDataFile(arguments->base, dataSet); !read)
        return std::unexpected(read.error());
    const auto text = ReadWholeFile(arguments->station);
    if (!text)
        return std::unexpected(text.error());
    const std::string& station = arguments->station;
    const StationOptions& options = arguments->options;
    const std::string prefix = "quilvan-batch: climate: ";
    // The columns first: a user whose table is refused still learns which
    // of its columns were read and which were not.
    if (const auto header = ReadStationHeader(*text, station, options);
        header && !header->columns.ignored.empty()) {
        std::string names;
        for (const auto& name : header->columns.ignored)
            names += (names.empty() ? "" : ", ") + name;
        context.err << prefix << "note: " << station << ": columns not read: " << names << '\n';
    }
    const auto table = ReadStationTable(*text, station, options);
    if (!table)
        return std::unexpected(table.error());
    for (const auto& note : table->notes)
        context.err << prefix << "note: " << station << ": " << note << '\n';

    const std::string name = std::filesystem::path(station).filename().string();
    const auto blocks = StationClimateBlocks(*table, name);
    const auto climate = ApplyClimateBlocks(dataSet, blocks);
    if (!climate)
        return std::unexpected(Error{station, 0, climate.error().problem});
    if (auto written = WriteDataFile(arguments->out, dataSet, climate->firstBlockRows); !written)
        return std::unexpected(written.error());

    context.err << prefix << "read " << station << " (cells cut at each "
                << DelimiterName(table->header.delimiter) << (options.decimalComma ? ", decimal comma" : "")
                << "):\n";
    for (const auto& column : table->header.columns.used)
        context.err << "  " << ColumnLine(column, options) << '\n';
    const int firstYear = static_cast<int>(table->days.front().date.year());
    const int lastYear = static_cast<int>(table->days.back().date.year());
    context.err << prefix << "wrote " << arguments->out << ": " << blocks.size()
                << (blocks.size() == 1 ? " year" : " years")
                << (firstYear == lastYear
                        ? " (" + std::to_string(firstYear) + ")"
                        : " (" + std::to_string(firstYear) + " to " + std::to_string(lastYear) + ")")
                << ", " << table->days.size() << " days, the parameters of " << arguments->base << '\n';
    return {};
}

} // namespace quilvan::batch
