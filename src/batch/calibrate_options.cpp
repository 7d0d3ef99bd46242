/*
 * Declares the options of the calibrate command and turns the words given for them into checked
 * settings. DeclareCalibrateOptions ties each option to its place in CalibrateWords; once the
 * command line is parsed, CheckCalibrateOptions hands the words one at a time to TakeOption, which
 * checks a value and stores it. kCalibrateValueOptions holds the two halves together: one index
 * picks an option's name, its help and its word, so its order must agree with that of the help
 * table.
 */
#include "batch/calibrate_options.h"
#include "common/whole_number.h"

#include "batch/command_line.h"

#include <charconv>
#include <utility>

namespace quilvan::batch {

namespace {

// Names are expected to be known already: the last branch takes whatever is left as --out. A new
// entry in kCalibrateValueOptions therefore needs a branch of its own, or its value would become
// the output folder.
std::expected<void, Failure> TakeOption(CalibrateOptions& o, const std::string& option,
                                        const std::string& value)
{
    // Builds the message from the option, the value as typed and the rule, as in: --chains "0":
    // must be a whole number from 1 to 1000.
    const auto bad = [&](const std::string& must) {
        return UsageError(option + " \"" + value + "\": " + must);
    };
    if (option == "--observed") {
        o.observed = value;
    } else if (option == "--fit") {
        auto fit = ReadSlotRange("--fit", value, o.fits);
        if (!fit)
            return std::unexpected(fit.error());
        // Added after the check, so a refused range does not get into the list. The order of the
        // --fit words is kept.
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
        // The parsed target and its spelling are set together, so that the two cannot disagree.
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
        const auto n = WholeNumber<std::size_t>(value);
        // The test for no number has to come first, since *n may not be read without one. A 0 is a
        // number but would allow no run.
        if (!n || *n < 1)
            return bad("must be a whole number of runs, 1 or more");
        o.maxRuns = *n;
    } else if (option == "--seed") {
        const auto n = WholeNumber<std::uint64_t>(value);
        // Zero is a valid seed, so there is no lower bound to test, unlike the counts around it.
        if (!n)
            return bad("must be a whole number, 0 or more");
        o.seed = *n;
    } else if (option == "--chains") {
        const auto n = WholeNumber<int>(value);
        if (!n || *n < 1 || *n > 1000)
            return bad("must be a whole number from 1 to 1000");
        o.chains = *n;
    } else if (option == "-j") {
        const auto n = WholeNumber<int>(value);
        // A 0 is refused here although threads = 0 stands for one per usable core: that default is
        // reached by leaving -j out.
        if (!n || *n < 1)
            return bad("must be a number of threads, 1 or more");
        o.threads = *n;
    } else {
        o.outDir = value;
    }
    return {};
}

} // namespace

void DeclareCalibrateOptions(CLI::App& command, CalibrateWords& words)
{
    command.description("fit the fields within their ranges to an observed series: chains of NLopt's CRS2 "
                        "then Nelder-Mead from the data file's values, then a walk over the three-decimal "
                        "steps; the best data set to DIR/best.in");
    Argument(command, "DATA.in", words.dataFile, "the data file whose fields are fitted");
    // Row k describes option k: the fourth, daily|monthly, belongs to --period. The array takes
    // its size from the options, so a row too many does not compile, but a missing one does and
    // leaves null texts at the end.
    const std::array<std::pair<const char*, const char*>, kCalibrateValueOptions.size()> shown = {{
        {"OBS.csv", "the observed series, DATE,VALUE a line (ISO days or YYYY-MM months)"},
        {"kge|nse|rmse|bias", "what the fit makes best (default kge)"},
        {"TARGET", "the simulated series: drainage (default), runoff, et, soil_water or soil_water[LAYER]"},
        {"daily|monthly", "compare by day or by month (default: as the observed series is)"},
        {"cm|mm", "the unit of the observed values (default cm)"},
        {"N", "at most N runs in all (default 2000)"},
        {"S", "the random seed (default 1): the same seed gives the same fit, whatever -j"},
        {"C", "the chains, each from its own start (default 4)"},
        {"N", "run the chains' sets on N threads, as a sweep runs its rows (default: the cores this process "
              "may use)"},
        {"DIR", "the folder of best.in, evaluations.csv, fit.png, fit.svg and series.csv, made if need be"},
    }};
    for (std::size_t k = 0; k < kCalibrateValueOptions.size(); ++k) {
        CLI::Option* option = Value(command, std::string(kCalibrateValueOptions[k]), shown[k].first,
                                    words.values[k], shown[k].second);
        // The other options in the array may be left out and then keep the defaults of
        // CalibrateOptions.
        if (kCalibrateValueOptions[k] == "--observed" || kCalibrateValueOptions[k] == "--out")
            option->required();
        // --fit may be given several times, so it has a list of its own outside the array.
        // Declaring it at this turn of the loop puts it right after --observed in the help.
        if (kCalibrateValueOptions[k] == "--observed")
            Values(command, "--fit", "[log:]FIELD=LOW:HIGH", words.fits,
                   "a field to fit and its range, as --set spells it; log: searches over its logarithm")
                ->required();
    }
    command.footer("Every set tried goes to DIR/evaluations.csv, the fit to DIR/fit.png, DIR/fit.svg and "
                   "DIR/series.csv; those of an earlier fit in DIR go before the first run. "
                   "Ctrl-C or SIGTERM stops the fit and writes the best so far (exit status 130 or 143).");
}

std::expected<CalibrateOptions, Failure> CheckCalibrateOptions(const CalibrateWords& words)
{
    CalibrateOptions options;
    options.dataFile = words.dataFile;
    // The fits are checked first, then the rest in the order of kCalibrateValueOptions, not as
    // typed. With a bad --seed followed by a bad --fit, the message is about --fit.
    for (const std::string& fit : words.fits)
        if (auto taken = TakeOption(options, "--fit", fit); !taken)
            return std::unexpected(taken.error());
    for (std::size_t k = 0; k < kCalibrateValueOptions.size(); ++k)
        if (words.values[k])
            if (auto taken = TakeOption(options, std::string(kCalibrateValueOptions[k]), *words.values[k]);
                !taken)
                return std::unexpected(taken.error());
    // An option marked as required can still carry an empty value, as in --out "", so these tests
    // are needed besides the parser's own.
    if (options.observed.empty())
        return UsageError("--observed OBS.csv is needed");
    if (options.fits.empty())
        return UsageError("give at least one --fit FIELD=LOW:HIGH");
    if (options.outDir.empty())
        return UsageError("--out DIR is needed");
    return options;
}

} // namespace quilvan::batch
