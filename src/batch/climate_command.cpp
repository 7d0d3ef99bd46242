/*
 * Turns a daily station table into a data file. The command's declaration binds its options to a
 * shared set of texts; once the line is parsed, the returned callable checks these texts and turns
 * them into typed options. The parameters are then read from the base file, the table is parsed
 * and cut into climate blocks, the blocks are put into the base's data set, and the whole is
 * written out. A step that fails returns its error and ends the run, so the output is written last
 * of the steps that can fail.
 */
#include "batch/batch_command.h"
#include "batch/command_line.h"

#include "common/file_io.h"
#include "common/number_format.h"
#include "common/program_folder.h"
#include "data/data_file.h"
#include "station/station_climate.h"
#include "station/station_table.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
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
    std::optional<std::string> windHeight;
    std::optional<std::string> dateFormat;
    std::optional<std::string> delimiter;
    std::optional<std::string> fillGaps;
};

// Each text that was given replaces one field of options; an absent one leaves the field as it
// was. The first bad value ends the reading, so options may already hold the earlier ones and
// should not be used after a failure.
std::expected<void, Failure> ReadOptionTexts(const OptionTexts& texts, StationOptions& options)
{
    if (texts.windHeight) {
        const std::string& windHeight = *texts.windHeight;
        // Read with false whatever --decimal-comma says, so that flag does not change how this
        // option is written.
        const auto height = StationNumber(windHeight, false);
        if (!height || *height < kMinWindHeight || *height > kMaxWindHeight)
            return UsageError("the wind height \"" + windHeight + "\" is no number of metres from " +
                              NumberText(kMinWindHeight) + " to " + NumberText(kMaxWindHeight));
        options.windHeight = *height;
    }
    if (texts.dateFormat) {
        const std::string& dateFormat = *texts.dateFormat;
        const auto format = DateFormatNamed(dateFormat);
        if (!format)
            return UsageError("the date format \"" + dateFormat +
                              "\" is none of YYYY-MM-DD, DD.MM.YYYY and MM/DD/YYYY");
        options.dateFormat = *format;
    }
    if (texts.delimiter) {
        const std::string& delimiterText = *texts.delimiter;
        const auto delimiter = DelimiterNamed(delimiterText);
        if (!delimiter)
            return UsageError("the delimiter \"" + delimiterText + "\" is none of comma, semicolon and tab");
        options.delimiter = *delimiter;
    }
    if (texts.fillGaps) {
        const std::string& fillGaps = *texts.fillGaps;
        int days = -1;
        const char* end = fillGaps.data() + fillGaps.size();
        // from_chars stops at the first character it cannot use, so ptr must have reached the end:
        // "12x" stops after 12. An empty text or a number too large for int sets ec. "-0" would
        // pass all of these as 0, which is why the text is also searched for anything but digits.
        const auto [ptr, ec] = std::from_chars(fillGaps.data(), end, days);
        if (ec != std::errc() || ptr != end || days < 0 || days > 366 ||
            fillGaps.find_first_not_of("0123456789") != std::string::npos)
            return UsageError("the gap length \"" + fillGaps + "\" is no whole number of days from 0 to 366");
        options.fillGaps = days;
    }
    return {};
}

// The options as given, before their values are read.
struct ClimateWords {
    std::string station;
    // An empty optional means the option was not given, which differs from one given with an empty
    // text.
    std::optional<std::string> out;
    std::optional<std::string> base;
    OptionTexts texts;
    bool decimalComma = false;
    bool dropPartialYears = false;
};

std::expected<ClimateArguments, Failure> CheckArguments(const ClimateWords& words)
{
    // An unset shell variable would otherwise be a file named "".
    for (const auto& [option, given] : {std::pair{"--out", words.out}, std::pair{"--base", words.base}})
        if (given && given->empty())
            return UsageError(std::string(option) + " needs a file name");
    ClimateArguments arguments;
    arguments.station = words.station;
    arguments.out = words.out.value_or("");
    arguments.options.decimalComma = words.decimalComma;
    arguments.options.dropPartialYears = words.dropPartialYears;
    if (auto ok = ReadOptionTexts(words.texts, arguments.options); !ok)
        return std::unexpected(ok.error());
    arguments.base =
        words.base ? *words.base : FormProgramPath(ResourceFolder(ProgramFolder()), "default.in");
    return arguments;
}

// The text for one used column in the closing account. A date column returns early with its
// format; the others get their unit and, for wind and relative humidity, what is done with the
// values. Wind measured at 10 m ends in " at 10 m, brought to 2 m by the FAO-56 log profile".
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

// Reads the whole station table before anything is written, so a refused
// table leaves no data file and an existing one untouched.
CommandResult Climate(const ClimateWords& words, const CommandContext& context)
{
    const auto arguments = CheckArguments(words);
    if (!arguments)
        return std::unexpected(arguments.error());
    // Checked before anything is read: an output that is also the station table or the base would
    // overwrite the user's own input. The default base is covered too, as its path is already
    // filled in.
    for (const std::string* input : {&arguments->station, &arguments->base})
        if (auto distinct = RefuseSameFile(*input, arguments->out); !distinct)
            return std::unexpected(distinct.error());

    // Filled from the base first; the blocks and the temperature range below are put into this
    // same object, which is then written.
    InputDataSet dataSet;
    if (const auto read = ReadDataFile(arguments->base, dataSet); !read)
        return std::unexpected(read.error());
    const auto text = ReadWholeFile(arguments->station);
    if (!text)
        return std::unexpected(text.error());
    const std::string& station = arguments->station;
    const StationOptions& options = arguments->options;
    const std::string prefix = "quilvan-batch: climate: ";
    // --quiet: no notes and no account of what was read; errors are still said.
    std::ostream discarded(nullptr);
    // A stream made without a buffer is in a bad state from the start, so what is written to it is
    // dropped and the notes below need no test of their own.
    std::ostream& notes = context.quiet ? discarded : context.err;
    // The columns first: a user whose table is refused still learns which
    // of its columns were read and which were not.
    if (const auto header = ReadStationHeader(*text, station, options);
        header && !header->columns.ignored.empty()) {
        // A header that cannot be read is passed over here without a word; the table is read below
        // from the same text, and that result decides whether the run goes on.
        std::string names;
        for (const auto& name : header->columns.ignored)
            names += (names.empty() ? "" : ", ") + name;
        notes << prefix << "note: " << station << ": columns not read: " << names << '\n';
    }
    const auto table = ReadStationTable(*text, station, options);
    if (!table)
        return std::unexpected(table.error());
    for (const auto& note : table->notes)
        notes << prefix << "note: " << station << ": " << note << '\n';

    const std::string name = std::filesystem::path(station).filename().string();
    const auto blocks = StationClimateBlocks(*table, name);
    const auto climate = ApplyClimateBlocks(dataSet, blocks);
    if (!climate)
        return std::unexpected(Error{station, 0, climate.error().problem});
    if (table->monthlyTemperatureRange) {
        ApplyTemperatureRange(dataSet, *table->monthlyTemperatureRange);
        notes << prefix << "note: " << station << ": "
              << TemperatureRangeNote(*table->monthlyTemperatureRange) << '\n';
    }
    if (auto written = WriteDataFile(arguments->out, dataSet, climate->firstBlockRows); !written)
        return std::unexpected(written.error());

    // Said only after the file was written, so a run that failed to write claims nothing.
    notes << prefix << "read " << station << " (cells cut at each " << DelimiterName(table->header.delimiter)
          << (options.decimalComma ? ", decimal comma" : "") << "):\n";
    for (const auto& column : table->header.columns.used)
        notes << "  " << ColumnLine(column, options) << '\n';
    // front and back need at least one day, and give the span only while the days are in date
    // order. Three years of 365 days read "3 years (2001 to 2003), 1095 days"; a single year is
    // named once.
    const int firstYear = static_cast<int>(table->days.front().date.year());
    const int lastYear = static_cast<int>(table->days.back().date.year());
    notes << prefix << "wrote " << arguments->out << ": " << blocks.size()
          << (blocks.size() == 1 ? " year" : " years")
          << (firstYear == lastYear
                  ? " (" + std::to_string(firstYear) + ")"
                  : " (" + std::to_string(firstYear) + " to " + std::to_string(lastYear) + ")")
          << ", " << table->days.size() << " days, the parameters of " << arguments->base << '\n';
    return {};
}

} // namespace

CommandRun DeclareClimate(CLI::App& command)
{
    // CLI11 keeps references to these fields and fills them during the parse, so they must outlive
    // this function. The returned callable holds a share of them and has to be kept until the
    // command has run.
    auto words = std::make_shared<ClimateWords>();
    command.description("turn a daily station table into a data file: BASE's parameters (default: the "
                        "installed default.in) and one climate block a calendar year");
    Argument(command, "STATION.csv", words->station,
             "the station table (comma, semicolon or tab between cells), its columns named with their units");
    Value(command, "--out", "DATA.in", words->out, "the data file to write")->required();
    Value(command, "--base", "BASE.in", words->base,
          "the data file whose parameters are kept (default: default.in)");
    Value(command, "--wind-height", "M", words->texts.windHeight,
          "metres above the ground at which the wind was measured (default 2; 10 at most stations)");
    Value(command, "--date-format", "FORMAT", words->texts.dateFormat,
          "YYYY-MM-DD (default), DD.MM.YYYY or MM/DD/YYYY");
    Value(command, "--delimiter", "NAME", words->texts.delimiter,
          "comma, semicolon or tab (default: found in the header)");
    Flag(command, "--decimal-comma", words->decimalComma, "numbers are written as 12,5");
    Value(command, "--fill-gaps", "N", words->texts.fillGaps,
          "fill gaps in the dates of up to N days by linear interpolation (default 0)");
    Flag(command, "--drop-partial-years", words->dropPartialYears,
         "leave out an incomplete first or last year instead of refusing the table");
    return [words](const CommandContext& context) { return Climate(*words, context); };
}

} // namespace quilvan::batch
