#include "batch/batch_command.h"
#include "batch/calibrate_fit.h"
#include "batch/calibrate_model.h"
#include "batch/calibrate_outputs.h"
#include "batch/command_line.h"
#include "batch/field_ranges.h"
#include "batch/model_run.h"

#include "calibrate/svg_chart.h"
#include "common/file_io.h"
#include "common/number_format.h"
#include "common/usable_cores.h"
#include "data/climate_rows.h"
#include "data/data_file.h"
#include "input/field_reader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string_view>

namespace quilvan::batch {

namespace {

struct CalibrateOptions {
    std::string dataFile;
    std::string observed;
    std::vector<SlotRange> fits;
    Objective objective = Objective::Kge;
    Target target;
    std::string targetName = "drainage";
    std::optional<SeriesPeriod> period; // by default the observed series'
    SeriesUnit unit = SeriesUnit::Cm;
    std::size_t maxRuns = 2000;
    std::uint64_t seed = 1;
    int chains = 4;
    int threads = 0; // 0: one per usable core
    std::string outDir;
};

template <class Number> std::optional<Number> Whole(std::string_view text)
{
    Number n{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

std::expected<void, Failure> TakeOption(CalibrateOptions& o, const std::string& option,
                                        const std::string& value)
{
    const auto bad = [&](const std::string& must) {
        return UsageError(option + " \"" + value + "\": " + must);
    };
    if (option == "--observed") {
        o.observed = value;
    } else if (option == "--fit") {
        auto fit = ReadSlotRange("--fit", value, o.fits);
        if (!fit)
            return std::unexpected(fit.error());
        o.fits.push_back(std::move(*fit));
    } else if (option == "--objective") {
        const auto objective = ObjectiveNamed(value);
        if (!objective)
            return bad("must be kge, nse, rmse or bias");
        o.objective = *objective;
    } else if (option == "--target") {
        const auto target = TargetNamed(value);
        if (!target)
            return bad("must be drainage, runoff, et, soil_water or soil_water[LAYER]");
        o.target = *target;
        o.targetName = value;
    } else if (option == "--period") {
        if (value != "daily" && value != "monthly")
            return bad("must be daily or monthly");
        o.period = value == "daily" ? SeriesPeriod::Daily : SeriesPeriod::Monthly;
    } else if (option == "--units") {
        if (value != "cm" && value != "mm")
            return bad("must be cm or mm");
        o.unit = value == "cm" ? SeriesUnit::Cm : SeriesUnit::Mm;
    } else if (option == "--max-runs") {
        const auto n = Whole<std::size_t>(value);
        if (!n || *n < 1)
            return bad("must be a whole number of runs, 1 or more");
        o.maxRuns = *n;
    } else if (option == "--seed") {
        const auto n = Whole<std::uint64_t>(value);
        if (!n)
            return bad("must be a whole number, 0 or more");
        o.seed = *n;
    } else if (option == "--chains") {
        const auto n = Whole<int>(value);
        if (!n || *n < 1 || *n > 1000)
            return bad("must be a whole number from 1 to 1000");
        o.chains = *n;
    } else if (option == "-j") {
        const auto n = Whole<int>(value);
        if (!n || *n < 1)
            return bad("must be a number of threads, 1 or more");
        o.threads = *n;
    } else {
        o.outDir = value;
    }
    return {};
}

// The options that take one value, in the order of the usage.
constexpr std::array<std::string_view, 10> kValueOptions = {
    "--observed", "--objective", "--target", "--period", "--units",
    "--max-runs", "--seed",      "--chains", "-j",       "--out"};

// The command line as given, before its values are checked.
struct CalibrateWords {
    std::string dataFile;
    std::vector<std::string> fits;
    std::array<std::optional<std::string>, kValueOptions.size()> values; // as kValueOptions
};

std::expected<CalibrateOptions, Failure> CheckOptions(const CalibrateWords& words)
{
    CalibrateOptions options;
    options.dataFile = words.dataFile;
    for (const std::string& fit : words.fits)
        if (auto taken = TakeOption(options, "--fit", fit); !taken)
            return std::unexpected(taken.error());
    for (std::size_t k = 0; k < kValueOptions.size(); ++k)
        if (words.values[k])
            if (auto taken = TakeOption(options, std::string(kValueOptions[k]), *words.values[k]); !taken)
                return std::unexpected(taken.error());
    if (options.observed.empty())
        return UsageError("--observed OBS.csv is needed");
    if (options.fits.empty())
        return UsageError("give at least one --fit FIELD=LOW:HIGH");
    if (options.outDir.empty())
        return UsageError("--out DIR is needed");
    return options;
}

// Set by Ctrl-C; the searches stop at their next run.
std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void StopOnSignal(int)
{
    g_stop.store(true);
}

// Ctrl-C stops the fit, which still writes what it found; a second one
// ends the program at once.
class StopOnInterrupt {
public:
    StopOnInterrupt()
    {
        g_stop.store(false);
        struct sigaction action {};
        action.sa_handler = StopOnSignal;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_old);
    }
    ~StopOnInterrupt() { sigaction(SIGINT, &m_old, nullptr); }

private:
    struct sigaction m_old {};
};

std::string Shortest(double value)
{
    std::string text;
    AppendShortest(text, value);
    return text;
}

// Fits the named fields to an observed series within their ranges.
CommandResult Calibrate(const CalibrateWords& words, const CommandContext& context)
{
    if (!kHaveOptimizers)
        return InputError(
            "calibrate needs NLopt, which this statically linked quilvan-batch was built without "
            "(Debian ships NLopt as a shared library only); use a build without -DQUILVAN_STATIC=ON");
    const auto options = CheckOptions(words);
    if (!options)
        return std::unexpected(options.error());
    const auto outPath = [&](const char* name) {
        return (std::filesystem::path(options->outDir) / name).string();
    };
    const std::array outputs = {outPath("best.in"), outPath("evaluations.csv"), outPath("fit.svg"),
                                outPath("series.csv")};
    for (const std::string& output : outputs)
        for (const std::string& input : {options->dataFile, options->observed})
            if (auto distinct = RefuseSameFile(input, output); !distinct)
                return std::unexpected(distinct.error());
    InputDataSet base;
    const auto climateLines = ReadDataFile(options->dataFile, base);
    if (!climateLines)
        return std::unexpected(climateLines.error());
    const auto observed = ReadObservedSeries(options->observed, options->unit);
    if (!observed)
        return std::unexpected(observed.error());
    const int layers = LayerBlockCount(base);
    if (options->target.layer > layers)
        // The data file lacks the layer: bad data, not a wrong command line.
        return std::unexpected(Failure(Error{{},
                                             0,
                                             "--target " + options->targetName + ": " + options->dataFile +
                                                 " has " + std::to_string(layers) + " soil layers"}));
    for (const SlotRange& fit : options->fits)
        if (auto problem = LayerProblem(Override{fit.slot, "0"}, layers))
            return std::unexpected(Failure(Error{{}, 0, "--fit " + *problem}));

    Diagnostics climateWarnings;
    const ModelClimate climate = ReadModelClimate(base, *climateLines, climateWarnings);
    InputDataSet parameters = base;
    parameters.ClimateLines = {};
    parameters.ClimateTable = {};
    parameters.FurtherClimateBlocks.clear();

    // The data set as it is: its calendar, and the warnings it gives anyway.
    Diagnostics baseWarnings;
    SimulationOptions baseOptions;
    baseOptions.keepDays = true;
    baseOptions.climate = &climate;
    const auto baseRun = SimulateDataSet(parameters, *climateLines, baseWarnings, baseOptions);
    if (!baseRun)
        return std::unexpected(
            Error{options->dataFile, 0, "does not run as it is: " + baseRun.error().Line()});
    const SeriesPeriod period = options->period.value_or(observed->period);
    const bool state = options->target.kind == TargetKind::SoilWater;
    const auto dates = DayDates(*baseRun, climate);
    const auto periods = ComparePeriods(dates, *observed, period, state);
    if (!periods)
        return std::unexpected(Error{options->observed, 0, periods.error()});
    const std::vector<double> observedValues = ObservedValues(*periods);
    if (const auto problem = ObservationProblem(observedValues))
        return std::unexpected(Error{options->observed, 0,
                                     std::string(*problem) + " (the simulation runs from " +
                                         SeriesDateText(dates.front()) + " to " +
                                         SeriesDateText(dates.back()) + ")"});
    const std::string lead = "quilvan-batch: calibrate: ";
    // What the engine says of the data set as it is, once: each fitted set
    // that gives any other warning is not scored.
    for (const Diagnostics* warnings : {&climateWarnings, &baseWarnings})
        for (const std::string& line : warnings->PrintedLines())
            context.err << lead << options->dataFile << ": " << line << '\n';
    if (periods->outside > 0)
        context.err << lead << "note: " << periods->outside << " observed values fall outside the simulated "
                    << SeriesDateText(dates.front()) << " to " << SeriesDateText(dates.back())
                    << " and are left out\n";
    if (periods->incompleteMonths > 0)
        context.err << lead << "note: " << periods->incompleteMonths
                    << " months with days missing from the observations are left out\n";

    FitModel model{parameters, *climateLines, climate, {}, options->target, *periods, options->objective, {}};
    for (const std::string& line : baseWarnings.PrintedLines())
        model.baseWarnings.insert(line);
    FitSettings settings;
    for (const SlotRange& fit : options->fits) {
        model.slots.push_back(fit.slot);
        const auto value = StrictNumber(SlotText(base, fit.slot));
        const FieldRange& range = fit.range;
        double start = 0.5;
        if (!value || (range.log && *value <= 0))
            context.err << lead << "note: " << range.name << " has no number in " << options->dataFile
                        << "; the fit starts from the middle of its range\n";
        else
            start = RangeUnit(range, *value);
        if (start < 0 || start > 1)
            context.err << lead << "note: " << range.name << " " << SlotText(base, fit.slot)
                        << " lies outside " << FieldRangeText(range)
                        << "; the fit starts from the nearer bound\n";
        settings.start.push_back(std::clamp(start, 0.0, 1.0));
        const double at = RangeValue(range, settings.start.back());
        settings.quantum.push_back(
            std::min(0.01, std::fabs(RangeUnit(range, at + kDataFileStep) - RangeUnit(range, at))));
    }
    settings.maxRuns = options->maxRuns;
    settings.seed = options->seed;
    settings.chains = options->chains;
    settings.threads = options->threads > 0 ? options->threads : UsableCores();
    settings.neighbour = [&](std::size_t f, double u, int steps) {
        const FieldRange& range = options->fits[f].range;
        const double next = DataFileValue(DataFileValue(RangeValue(range, u)) + steps * kDataFileStep);
        return std::clamp(RangeUnit(range, next), 0.0, 1.0);
    };
    const auto toTexts = [&](const std::vector<double>& x) {
        std::vector<std::string> texts;
        for (std::size_t f = 0; f < x.size(); ++f)
            texts.push_back(DataFileText(RangeValue(options->fits[f].range, x[f])));
        return texts;
    };

    // A line a tenth of the runs, and at least every 10,000 runs on a long fit.
    const std::size_t every = std::clamp<std::size_t>(options->maxRuns / 10, 1, 10'000);
    const auto shown = [&](std::size_t done, double loss) {
        if (done % every != 0 && done != options->maxRuns)
            return;
        // One write a line: standard error is not buffered.
        std::string line =
            lead + std::to_string(done) + "/" + std::to_string(options->maxRuns) + " runs, best ";
        if (loss >= kFailedLoss)
            line += "none yet (every set failed)";
        else if (options->objective == Objective::Kge || options->objective == Objective::Nse)
            line += (options->objective == Objective::Kge ? "KGE " : "NSE ") + FormatFixed(1 - loss, 6);
        else if (options->objective == Objective::Rmse)
            line += "RMSE " + Shortest(loss) + " cm";
        else
            line += "|PBIAS| " + FormatFixed(loss, 4) + " %";
        context.err << line + "\n" << std::flush;
    };
    // Before the fit, so that a fit is never run for files that cannot be kept.
    std::error_code ec;
    std::filesystem::create_directories(options->outDir, ec);
    if (ec)
        return std::unexpected(Error{options->outDir, 0, "cannot be made a folder: " + ec.message()});
    if (!std::filesystem::is_directory(options->outDir))
        return std::unexpected(Error{options->outDir, 0, "is a file, not a folder"});
    FitOutcome outcome;
    {
        const StopOnInterrupt interrupt;
        context.err << lead << settings.chains << (settings.chains == 1 ? " chain" : " chains") << " on "
                    << std::min(settings.threads, settings.chains) << " threads, at most " << options->maxRuns
                    << " runs; Ctrl-C stops and keeps the best set so far\n"
                    << std::flush;
        outcome = RunFit(settings, model, toTexts, g_stop, shown);
    }

    if (auto written = WriteFileAtomically(outputs[1], EvaluationsCsv(outcome, options->fits)); !written)
        return std::unexpected(written.error());
    if (outcome.records.empty() || !outcome.records[outcome.best].evaluation.scores) {
        const std::string why = outcome.records.empty() ? "no set was run"
                                                        : "no set could be scored; the first: " +
                                                              outcome.records.front().evaluation.failure;
        return std::unexpected(Error{options->outDir, 0, why + " (see " + outputs[1] + ")"});
    }
    const Evaluation& best = outcome.records[outcome.best].evaluation;

    InputDataSet bestSet = base;
    std::vector<Override> overrides;
    for (std::size_t f = 0; f < best.texts.size(); ++f)
        overrides.push_back({model.slots[f], best.texts[f]});
    if (auto applied = ApplyOverrides(bestSet, overrides); !applied)
        return std::unexpected(Error{outputs[0], 0, applied.error()});
    if (auto written = WriteDataFile(outputs[0], bestSet, FreshClimateGridRows(bestSet)); !written)
        return std::unexpected(written.error());

    FitRunner runner(model);
    const auto series = runner.PeriodSeries(best.texts);
    if (!series)
        return std::unexpected(Error{outputs[0], 0, "the best set no longer runs"});
    const std::string periodWord = period == SeriesPeriod::Daily ? "daily" : "monthly";
    const std::string title = "Best fit of " + periodWord + " " + TargetCaption(options->target) + ": " +
                              ScoreTitle(options->objective, *best.scores);
    const TimeSeriesChart chart{title, TargetCaption(options->target) + " (cm)", periods->dates, *series,
                                periods->observed};
    const std::string seriesCsv = SeriesCsv(*periods, *series);
    if (auto written = WriteFileAtomically(outputs[2], TimeSeriesSvg(chart)); !written)
        return std::unexpected(written.error());
    if (auto written = WriteFileAtomically(outputs[3], seriesCsv); !written)
        return std::unexpected(written.error());

    for (std::size_t f = 0; f < best.texts.size(); ++f)
        context.out << options->fits[f].range.name << " = " << best.texts[f] << '\n';
    const FitScores& s = *best.scores;
    context.out << "kge = " << Shortest(s.kge) << " (r = " << Shortest(s.r)
                << ", alpha = " << Shortest(s.alpha) << ", beta = " << Shortest(s.beta)
                << "), nse = " << Shortest(s.nse) << ", rmse = " << Shortest(s.rmse)
                << " cm, pbias = " << Shortest(s.pbias) << " % over " << s.count << " "
                << (period == SeriesPeriod::Daily ? "days" : "months") << '\n';
    context.err << lead << outcome.records.size() << " runs; the best set to " << outputs[0] << '\n';
    if (outcome.stopped) {
        context.err << lead << "stopped by Ctrl-C after " << outcome.records.size()
                    << " runs; the files hold the best set found so far\n";
        Failure stopped(Error{options->outDir, 0, "stopped"});
        stopped.status = 130;
        stopped.reported = true;
        return std::unexpected(stopped);
    }
    return {};
}

} // namespace

CommandRun DeclareCalibrate(CLI::App& command)
{
    auto words = std::make_shared<CalibrateWords>();
    command.description("fit the fields within their ranges to an observed series: chains of NLopt's CRS2 "
                        "then Nelder-Mead from the data file's values, then a walk over the three-decimal "
                        "steps; the best data set to DIR/best.in");
    Argument(command, "DATA.in", words->dataFile, "the data file whose fields are fitted");
    const std::array<std::pair<const char*, const char*>, kValueOptions.size()> shown = {{
        {"OBS.csv", "the observed series, DATE,VALUE a line (ISO days or YYYY-MM months)"},
        {"kge|nse|rmse|bias", "what the fit makes best (default kge)"},
        {"TARGET", "the simulated series: drainage (default), runoff, et, soil_water or soil_water[LAYER]"},
        {"daily|monthly", "compare by day or by month (default: as the observed series is)"},
        {"cm|mm", "the unit of the observed values (default cm)"},
        {"N", "at most N runs in all (default 2000)"},
        {"S", "the random seed (default 1): the same seed gives the same fit, whatever -j"},
        {"C", "the chains, each from its own start (default 4)"},
        {"N", "run the chains on N threads (default: the cores this process may use)"},
        {"DIR", "the folder of best.in, evaluations.csv, fit.svg and series.csv, made if need be"},
    }};
    for (std::size_t k = 0; k < kValueOptions.size(); ++k) {
        CLI::Option* option =
            Value(command, std::string(kValueOptions[k]), shown[k].first, words->values[k], shown[k].second);
        if (kValueOptions[k] == "--observed" || kValueOptions[k] == "--out")
            option->required();
        if (kValueOptions[k] == "--observed")
            Values(command, "--fit", "[log:]FIELD=LOW:HIGH", words->fits,
                   "a field to fit and its range, as --set spells it; log: searches over its logarithm")
                ->required();
    }
    command.footer("Every set tried goes to DIR/evaluations.csv, the fit to DIR/fit.svg and DIR/series.csv. "
                   "Ctrl-C stops the fit and writes the best so far (exit status 130).");
    return [words](const CommandContext& context) { return Calibrate(*words, context); };
}

} // namespace quilvan::batch
