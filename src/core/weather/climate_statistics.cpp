/*
 * Turns the text of a monthly climate table into a ClimateStatistics, or into an Error for the
 * first thing that does not fit. One table of column names, member pointers and bounds drives the
 * header check, the reading of rows and the range messages, so a figure's place in it fixes its
 * column. ReadClimateStatistics loads the bytes and hands them to ParseClimateStatistics, which
 * settles the whole header before it reads a row. WetDayShare stands apart and needs two
 * probabilities only.
 */
#include "weather/climate_statistics.h"

#include "common/file_io.h"
#include "common/leading_number.h"
#include "common/number_format.h"
#include "common/text.h"

#include <cmath>
#include <vector>

namespace quilvan {

namespace {

// The words are views into the line's characters, so the text behind the line must outlive them. A
// line of blanks gives no words, which is how the parser recognises a blank line.
std::vector<std::string_view> SplitWords(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        // After trailing blanks start is already at the end of the line; without this test an
        // empty word would be added and the column count would be one too high.
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Must agree with InRange. The highOpen wording is open at both ends, which fits because the one
// figure with highOpen set, Tlag1, has lowOpen set as well.
std::string RangeText(const ClimateFigure& figure)
{
    if (figure.highOpen)
        return "must lie above " + NumberText(figure.low) + " and below " + NumberText(figure.high);
    if (figure.lowOpen)
        return "must lie above " + NumberText(figure.low) + " and be at most " + NumberText(figure.high);
    return "must lie from " + NumberText(figure.low) + " to " + NumberText(figure.high);
}

// A bound belongs to the range unless its flag is set: 1 passes for P(W|W) but is refused for
// Tlag1, where 1 < 1 fails. NaN is refused too, since the last comparison is false for it.
bool InRange(double value, const ClimateFigure& figure)
{
    if (figure.lowOpen ? value <= figure.low : value < figure.low)
        return false;
    return figure.highOpen ? value < figure.high : value <= figure.high;
}

} // namespace

// The order is the file's column order: figure c is read from word c + 1 of a row. DailyFigures
// also clamps its interpolated values to low and high, so a changed bound can alter the generated
// weather as well as what the parser accepts.
const std::array<ClimateFigure, 16>& ClimateFigures()
{
    using M = MonthlyClimate;
    static const std::array<ClimateFigure, 16> figures = {{
        {&M::meanTemperature, "Tmean", "mean temperature", -60, 60},
        {&M::temperatureSd, "Tsd", "temperature standard deviation", 0, 30},
        {&M::dryMinusWetTemperature, "Tdry-Twet", "dry-minus-wet temperature", -30, 30},
        {&M::temperatureLag1, "Tlag1", "lag-1 correlation of temperature", -1, 1, true, true},
        {&M::radiation, "Rad(ly/d)", "mean solar radiation", 0, 1500},
        {&M::radiationDryRatio, "Rad_dry/mean", "dry-day radiation ratio", 0, 10},
        {&M::radiationWetRatio, "Rad_wet/mean", "wet-day radiation ratio", 0, 10},
        {&M::vapourPressure, "Vap(mb)", "mean vapour pressure", 0, 100, true},
        {&M::vapourDryRatio, "Vap_dry/mean", "dry-day vapour pressure ratio", 0, 10, true},
        {&M::vapourWetRatio, "Vap_wet/mean", "wet-day vapour pressure ratio", 0, 10, true},
        {&M::windSpeed, "Wind(m/s)", "mean wind speed", 0, 60},
        {&M::windSd, "Wind_sd", "wind speed standard deviation", 0, 60},
        {&M::wetAfterWet, "P(W|W)", "probability of a wet day after a wet day", 0, 1},
        {&M::wetAfterDry, "P(W|D)", "probability of a wet day after a dry day", 0, 1},
        {&M::wetDayMean, "Wet_mean(cm)", "mean rainfall of a wet day", 0, 100, true},
        {&M::wetDaySd, "Wet_sd(cm)", "standard deviation of wet-day rainfall", 0, 100},
    }};
    return figures;
}

// Solves p = p * P(W|W) + (1 - p) * P(W|D) for the share p. With 0.6 and 0.2 the denominator is
// 0.6 and the share one third. For probabilities the denominator is 0 only at 1 and 0, the case
// caught here before the division.
double WetDayShare(double wetAfterWet, double wetAfterDry)
{
    const double denominator = 1.0 - wetAfterWet + wetAfterDry;
    return denominator > 0.0 ? wetAfterDry / denominator : 0.0;
}

std::expected<ClimateStatistics, Error> ParseClimateStatistics(std::string_view text, const std::string& path)
{
    const auto lines = SplitLines(text);
    // Takes a zero-based line index and reports it one-based.
    auto fail = [&](std::size_t lineIndex, std::string problem) {
        return std::unexpected(Error{path, static_cast<int>(lineIndex) + 1, std::move(problem)});
    };

    std::size_t at = 0;
    while (at < lines.size() && SplitWords(lines[at]).empty())
        ++at;
    if (at == lines.size())
        return std::unexpected(Error{path, 0, "holds no header line and no monthly rows"});
    const auto header = SplitWords(lines[at]);
    // "month" comes first, so names holds one entry more than the figures, and its size is also
    // the item count required of a row.
    std::vector<std::string> names{"month"};
    for (const auto& figure : ClimateFigures())
        names.emplace_back(figure.column);
    // Goes from left to right, so the error names the first column that differs. The comparison is
    // exact, case and unit included.
    for (std::size_t c = 0; c < names.size(); ++c) {
        if (c >= header.size())
            return fail(at, "the header ends after " + std::to_string(header.size()) + " columns; column " +
                                std::to_string(c + 1) + " should be \"" + names[c] + "\"");
        if (header[c] != names[c])
            return fail(at, "column " + std::to_string(c + 1) + " of the header is \"" +
                                std::string(header[c]) + "\", expected \"" + names[c] + "\"");
    }
    if (header.size() > names.size())
        return fail(at, "the header has " + std::to_string(header.size()) + " columns, expected " +
                            std::to_string(names.size()));

    ClimateStatistics statistics;
    // Counts the rows read, not the lines, so blank lines between rows do not shift the months.
    int month = 0;
    for (++at; at < lines.size(); ++at) {
        const auto words = SplitWords(lines[at]);
        if (words.empty())
            continue;
        // Stands before the increment, so that month - 1 stays within 0 to 11 when it indexes the
        // months below.
        if (month == 12)
            return fail(at, "a row after the twelve months");
        ++month;
        if (words.size() != names.size())
            return fail(at, "the row of month " + std::to_string(month) + " has " +
                                std::to_string(words.size()) + " items, expected " +
                                std::to_string(names.size()));
        // The number is compared by value with the row's place, so a missing or repeated month
        // shows at once: if the row of March is left out, the row beginning with 4 is refused
        // because 3 is due.
        if (!ParseDecimalText(words[0]) || LeadingNumber(words[0]) != month)
            return fail(at, "the row begins with \"" + std::string(words[0]) +
                                "\", expected the month number " + std::to_string(month) +
                                " (rows run from 1 to 12 in order)");
        auto& figures = statistics.months[static_cast<std::size_t>(month - 1)];
        for (std::size_t c = 0; c < ClimateFigures().size(); ++c) {
            const auto& figure = ClimateFigures()[c];
            const std::string_view word = words[c + 1];
            const std::string what = std::string(figure.column) + " (" + figure.meaning + ") of month " +
                                     std::to_string(month) + " is ";
            // The form of the word is checked before LeadingNumber takes a value from it, so text
            // that is no number never reaches the range check.
            if (!ParseDecimalText(word))
                return fail(at, what + "\"" + std::string(word) + "\", which is no number");
            const double value = LeadingNumber(word);
            if (!InRange(value, figure))
                return fail(at, what + std::string(word) + ", which " + RangeText(figure));
            figures.*figure.field = value;
        }
    }
    // Too few rows show only at the end of the text, so the error points at the last line.
    if (month < 12)
        return std::unexpected(Error{path, static_cast<int>(lines.size()),
                                     "the file ends after " + std::to_string(month) +
                                         " monthly rows; it needs twelve, January to December"});
    return statistics;
}

std::expected<ClimateStatistics, Error> ReadClimateStatistics(const std::string& path)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    return ParseClimateStatistics(*bytes, path);
}

} // namespace quilvan
