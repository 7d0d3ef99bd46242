#include "run/engine_command.h"

#include "run/simulation.h"

#include "common/file_io.h"
#include "data/data_file.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quilvan {

namespace {

EngineFailure Usage(std::string problem)
{
    return EngineFailure{101, std::move(problem)};
}

// The shortest text that reads back as the same double.
void AppendNumber(std::string& out, double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int CalendarLength(int year, int month)
{
    static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kLengths[month - 1];
}

struct Date {
    int year = 0, month = 0, day = 0;
};

// "OCT. 2001", as MonthLabels writes it.
Date FirstOfLabel(std::string_view label)
{
    static constexpr std::string_view kNames = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
    Date date;
    date.month = static_cast<int>(kNames.find(label.substr(0, 3)) / 3) + 1;
    const std::string_view digits = label.substr(label.find(' ') + 1);
    std::from_chars(digits.data(), digits.data() + digits.size(), date.year);
    date.day = 1;
    return date;
}

// Each day of a year is its month's label and its place in that month. Month
// lengths longer than the calendar's (a February of 29 days in 2001) would
// make dates that do not exist: such a year's dates run on day by day from
// the first of its first month instead.
std::vector<Date> DayDates(const BudgetYear& year)
{
    std::vector<Date> dates;
    dates.reserve(year.days.size());
    bool real = true;
    int lastMonth = 0;
    Date date;
    for (const DayRecord& d : year.days) {
        if (d.month != lastMonth) {
            lastMonth = d.month;
            date = FirstOfLabel(year.monthLabels[static_cast<std::size_t>(d.month - 1)]);
        } else {
            ++date.day;
        }
        real =
            real && date.month >= 1 && date.month <= 12 && date.day <= CalendarLength(date.year, date.month);
        dates.push_back(date);
    }
    if (real || dates.empty())
        return dates;
    Date next = dates.front();
    for (Date& day : dates) {
        day = next;
        if (++next.day > CalendarLength(next.year, next.month)) {
            next.day = 1;
            if (++next.month > 12) {
                next.month = 1;
                ++next.year;
            }
        }
    }
    return dates;
}

void AppendDate(std::string& out, const Date& date)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
    out += buffer;
}

} // namespace

std::string FormatDailyFile(const Simulation& simulation)
{
    const int layerCount = simulation.layerCount;
    std::string out = "date,simulated_year,record,simulation_month,day_of_year,season,sub_steps,"
                      "leaf_area_index,tilt_factor,net_radiation_MJ_m2,precipitation_cm,throughfall_cm,"
                      "interception_cm,canopy_storage_cm,infiltration_cm,runoff_cm,soil_evaporation_cm,"
                      "transpiration_cm,root_uptake_1_cm,root_uptake_2_cm";
    for (int i = 1; i < layerCount; ++i)
        out += ",flux_" + std::to_string(i) + "_" + std::to_string(i + 1) + "_cm";
    out += ",drainage_cm";
    for (int i = 1; i <= layerCount; ++i)
        out += ",water_" + std::to_string(i) + "_cm";
    out += ",soil_storage_cm";
    // Added at the end, so that every earlier column keeps its place: the
    // uptake of the layers below the two above, the flux through the link to
    // a water table (+ down) and the year's leaf-out day.
    for (int i = 3; i <= layerCount; ++i)
        out += ",root_uptake_" + std::to_string(i) + "_cm";
    out += ",water_table_flux_cm,leaf_out_day\r\n";
    int yearNumber = 0;
    for (const BudgetYear& year : simulation.years) {
        ++yearNumber;
        const std::vector<Date> dates = DayDates(year);
        for (std::size_t k = 0; k < year.days.size(); ++k) {
            const DayRecord& d = year.days[k];
            AppendDate(out, dates[k]);
            out += ',' + std::to_string(yearNumber) + ',' + std::to_string(d.record) + ',' +
                   std::to_string(d.month) + ',' + std::to_string(d.dayOfYear) + ',' +
                   (d.summer ? "summer" : "winter") + ',' + std::to_string(d.subSteps);
            // Transpiration as the budget adds it up: the uptakes' sum, layer by
            // layer (beyond layer 2 they are 0 unless roots reach every layer).
            double transpiration = d.uptake[0] + d.uptake[1];
            for (int i = 2; i < layerCount; ++i)
                transpiration += d.uptake[static_cast<std::size_t>(i)];
            for (double v : {d.leafArea, d.tiltFactor, d.netRadiation, d.rain, d.throughfall, d.interceptET,
                             d.canopyStore, d.infiltration, d.runoff, d.soilEvap, transpiration, d.uptake[0],
                             d.uptake[1]}) {
                out += ',';
                AppendNumber(out, v);
            }
            for (int i = 0; i + 1 < layerCount; ++i) {
                out += ',';
                AppendNumber(out, d.interfaceFlux[static_cast<std::size_t>(i)]);
            }
            out += ',';
            AppendNumber(out, d.drainage);
            for (int i = 0; i < layerCount; ++i) {
                out += ',';
                AppendNumber(out, d.water[static_cast<std::size_t>(i)]);
            }
            out += ',';
            AppendNumber(out, d.soilStorage);
            for (int i = 2; i < layerCount; ++i) {
                out += ',';
                AppendNumber(out, d.uptake[static_cast<std::size_t>(i)]);
            }
            out += ',';
            AppendNumber(out, d.waterTableFlux);
            out += ',' + std::to_string(d.leafOutDay) + "\r\n";
        }
    }
    return out;
}

namespace {

// Removes what an earlier run left at path, so that a failed run leaves no
// result that could be taken for its own. A folder or a read-only file is
// refused and kept; a link stays and loses the file it leads to. The mode of
// the removed file is the new one's.
std::expected<std::optional<std::filesystem::perms>, EngineFailure> ClearOldOutput(const std::string& path)
{
    auto mode = RemoveForRewrite(path);
    if (!mode)
        return std::unexpected(EngineFailure{601, mode.error().Message()});
    return *mode;
}

std::expected<void, EngineFailure> Run(const EngineOptions& options, Diagnostics& diagnostics)
{
    const auto outputMode = ClearOldOutput(options.output);
    if (!outputMode)
        return std::unexpected(outputMode.error());
    std::optional<std::filesystem::perms> dailyMode;
    if (!options.dailyPath.empty()) {
        const auto mode = ClearOldOutput(options.dailyPath);
        if (!mode)
            return std::unexpected(mode.error());
        dailyMode = *mode;
    }

    InputDataSet dataSet;
    const auto lines = ReadDataFile(options.input, dataSet);
    if (!lines)
        return std::unexpected(EngineFailure{200, lines.error().Message()});
    SimulationOptions simulationOptions;
    simulationOptions.startYear = options.startYear;
    simulationOptions.keepDays = !options.dailyPath.empty();
    const auto simulation = SimulateDataSet(dataSet, *lines, diagnostics, simulationOptions);
    if (!simulation)
        return std::unexpected(simulation.error());
    const std::string text = FormatBudgetFile(*simulation);

    if (!options.dailyPath.empty())
        if (auto written = WriteFileAtomically(options.dailyPath, FormatDailyFile(*simulation), dailyMode);
            !written)
            return std::unexpected(EngineFailure{601, written.error().Message()});
    if (auto written = WriteFileAtomically(options.output, text, *outputMode); !written) {
        // Nothing of a failed run stays behind (through a link, the file it leads to).
        if (!options.dailyPath.empty())
            (void)RemoveForRewrite(options.dailyPath);
        return std::unexpected(EngineFailure{601, written.error().Message()});
    }
    return {};
}

} // namespace

std::expected<EngineOptions, EngineFailure> ParseEngineCommandLine(std::span<const std::string> args)
{
    EngineOptions options;
    std::vector<std::string> words;
    // Each option is kept as every value given, so that one given twice is
    // refused by name rather than one value winning.
    std::vector<std::string> startYears;
    std::vector<std::string> dailyPaths;
    CLI::App app{"", "cquilvan"};
    app.set_help_flag("-h,--help");
    app.set_version_flag("--version", std::string(QUILVAN_VERSION));
    app.add_option("words", words);
    app.add_option("--start-year", startYears)
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--daily", dailyPaths)
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        options.request = EngineOptions::Request::Help;
        return options;
    } catch (const CLI::CallForVersion&) {
        options.request = EngineOptions::Request::Version;
        return options;
    } catch (const CLI::ArgumentMismatch& e) {
        // "--daily: 1 required TEXT missing"
        const std::string what = e.what();
        return std::unexpected(Usage(what.substr(0, what.find(':')) + " needs a value"));
    } catch (const CLI::ParseError& e) {
        return std::unexpected(Usage(e.what()));
    }
    for (const auto& [name, values] :
         {std::pair{"--start-year", &startYears}, std::pair{"--daily", &dailyPaths}})
        if (values->size() > 1)
            return std::unexpected(Usage(std::string(name) + " given twice"));
    if (words.size() < 3 || words[0] != "/d")
        return std::unexpected(Usage("expected /d INPUT OUTPUT"));
    if (words.size() > 3)
        return std::unexpected(Usage("unknown argument " + Quoted(words[3])));
    options.input = words[1];
    options.output = words[2];
    if (options.input.empty() || options.output.empty())
        return std::unexpected(Usage("INPUT and OUTPUT must not be empty"));
    if (!startYears.empty()) {
        const std::string& startYear = startYears.front();
        const bool digits =
            startYear.size() == 4 && startYear.find_first_not_of("0123456789") == std::string::npos;
        const int year = digits ? std::stoi(startYear) : 0;
        if (!digits || year < 1800 || year > 2200)
            return std::unexpected(
                Usage("--start-year " + Quoted(startYear) + ": must be a year 1800..2200"));
        options.startYear = year;
    }
    const bool dailySeen = !dailyPaths.empty();
    if (dailySeen)
        options.dailyPath = dailyPaths.front();
    if (dailySeen && options.dailyPath.empty())
        return std::unexpected(Usage("--daily needs a file name"));
    // Removing the old output first must never remove the input.
    if (IsSameFile(options.input, options.output))
        return std::unexpected(Usage("OUTPUT \"" + options.output + "\" is the input file"));
    if (dailySeen &&
        (IsSameFile(options.dailyPath, options.input) || IsSameFile(options.dailyPath, options.output)))
        return std::unexpected(
            Usage("--daily \"" + options.dailyPath + "\" is the input or the output file"));
    return options;
}

int RunEngineCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    const auto options = ParseEngineCommandLine(args);
    if (!options) {
        err << options.error().Line() << '\n' << kEngineUsage << '\n';
        return static_cast<int>(EngineExit::BadCommandLine);
    }
    if (options->request == EngineOptions::Request::Help) {
        out << kEngineHelp;
        return out.flush() ? 0 : static_cast<int>(EngineExit::OutputFailure);
    }
    if (options->request == EngineOptions::Request::Version) {
        out << "cquilvan " << QUILVAN_VERSION << '\n';
        return out.flush() ? 0 : static_cast<int>(EngineExit::OutputFailure);
    }
    Diagnostics diagnostics;
    const auto result = Run(*options, diagnostics);
    for (const auto& line : diagnostics.PrintedLines())
        err << line << '\n';
    if (!result) {
        err << result.error().Line() << '\n';
        return static_cast<int>(result.error().Exit());
    }
    return static_cast<int>(EngineExit::Success);
}

} // namespace quilvan
