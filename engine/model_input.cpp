/*
 * Turns the text fields and climate lines of an input data set into checked numbers for the model,
 * or into one failure. Raw strings pass through a strict number parser and then a reader that
 * applies ranges and defaults, sends warnings to the diagnostics and keeps the first failure. A
 * failure does not interrupt control, so the code must test for it before relying on what was
 * read. Order matters: porosities bound the residual water, both shape the retention curves, and
 * these give the default field capacity and initial water. The climate comes last, and its year
 * length then limits the leaf dates.
 */
#include "model_input.h"

#include "air_properties.h"

#include "common/text.h"
#include "data/data_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>

namespace quilvan {

namespace {

// Message codes; the hundreds digit is the exit status.
enum Code : int {
    kLayerCount = 201,
    // The names below count on from 301 to 330, so a new one put in the middle renumbers all that
    // follow it in this group; adding at the end keeps the existing codes.
    kThickness = 301,
    kPorosity,
    kResidual,
    kFieldCapacity,
    kInitialWater,
    kSatConductivity,
    kExponent,
    kRetentionTable,
    kIncrements,
    kAspect,
    kSlope,
    kLatitude,
    kAirPressure,
    kSpecificHeat,
    kLeafLength,
    kCanopyCover,
    kRootPercent,
    kRootArea,
    kSoilHeat,
    kBarkStorage,
    kSeasonDays,
    kInterception,
    kLeafArea,
    kLeafDates,
    kStomatalRes,
    kConvLatentRatio,
    kAlbedo,
    kPotentialAtMaxRes,
    kRxuCurve,
    kLitterResistance,
    // Starts the group for the climate section, which runs on to 409. The jump from 330 to 401 is
    // what gives these messages another exit status.
    kMonthLengths = 401,
    kRecordCount,
    kTemperatureColumn,
    kStartMonth,
    kRainfall,
    kRadiation,
    kVapour,
    kTemperature,
    kWind,
};

// Field capacity's default: the water content at a third of a bar.
constexpr double kFieldCapacitySuction = 340.0;

// For messages only: six significant digits, so 0.123456789 prints as 0.123457 and 10000 stays
// 10000. The calculation keeps the full value.
std::string Short(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// An interval whose two ends are open or closed independently. The unit is only printed; nothing
// is converted by it, so the bounds must be in the unit of the field as the user writes it.
struct Range {
    double low;
    double high;
    bool lowOpen;
    bool highOpen;
    std::string unit;

    bool Contains(double v) const
    {
        return (lowOpen ? v > low : v >= low) && (highOpen ? v < high : v <= high);
    }
    // Uses the usual bracket notation, so an open low end reads "(0, 10000] cm" and tells the user
    // that 0 itself is refused.
    std::string Text() const
    {
        return std::string(lowOpen ? "(" : "[") + Short(low) + ", " + Short(high) + (highOpen ? ")" : "]") +
               (unit.empty() ? "" : " " + unit);
    }
};

Range Closed(double low, double high, std::string unit = "")
{
    return {low, high, false, false, std::move(unit)};
}
Range OpenLow(double low, double high, std::string unit = "")
{
    return {low, high, true, false, std::move(unit)};
}

// A field as the messages name it: "layer 2 Porosity" or "AirPressure".
struct Field {
    std::string name;
    // Not owned: it points at the string inside the data set, which must outlive the field.
    // Keeping the raw text lets a message quote exactly what was entered.
    const std::string* text;
    // Counted from 1, with 0 meaning that the field belongs to no layer and its name stands alone
    // in messages.
    int layer = 0;

    std::string Subject() const { return (layer ? "layer " + std::to_string(layer) + " " : "") + name; }
    std::string_view Text() const { return *text; }
};

// The layer is the number shown to the user, one more than the array index used to pick the text.
Field LayerField(std::string name, const std::string& text, int layer)
{
    return {std::move(name), &text, layer};
}
// The text must be a lasting string, since only its address is kept; a temporary would leave the
// field dangling.
Field SiteField(std::string name, const std::string& text)
{
    return {std::move(name), &text, 0};
}

// Reads fields with the policy of defaults and ranges. The first fatal
// problem is kept and later ones are not looked at: the user fixes one thing
// at a time, and every later value may depend on the one refused.
class FieldReader {
public:
    explicit FieldReader(Diagnostics& diagnostics) : m_diagnostics(diagnostics) {}

    bool Failed() const { return m_failure.has_value(); }
    // Dereferences the optional without a test, so it may be called only once Failed() is true.
    const EngineFailure& Failure() const { return *m_failure; }

    // Later calls change nothing, so a refusal that merely follows from an earlier fallback cannot
    // hide the first cause.
    void Fail(int code, std::string text)
    {
        if (!m_failure)
            m_failure = EngineFailure{code, std::move(text)};
    }
    // Dropped after a failure, because from then on values may be placeholders and a warning about
    // them would mislead. Warnings given before the failure stay in the diagnostics.
    void Warn(int code, std::string text)
    {
        if (!m_failure)
            m_diagnostics.Warn(code, std::move(text));
    }

    // Probes a field without any message: empty, "n/a" and unreadable text all give no value.
    // Callers use it when they must know whether a value exists before choosing the policy for it.
    std::optional<double> Value(const Field& field) const { return StrictNumber(field.Text()); }

    // Why a value counts as missing, for the warning.
    std::string MissingText(const Field& field) const
    {
        // Separates a field left blank from one with text that cannot be used. Both take the same
        // default, but only the second quotes what was typed.
        const std::string_view text = TrimBlanks(field.Text());
        if (text.empty() || AsciiLower(text) == "n/a")
            return field.Subject() + " missing";
        return field.Subject() + " " + Quoted(field.Text()) + " is no number";
    }

    // Only reports; the caller must assign the default itself. A blank air pressure gives
    // "AirPressure missing: using 1.013 bar".
    void WarnDefault(int code, const Field& field, double value, const std::string& unit,
                     const std::string& why = "")
    {
        Warn(code, MissingText(field) + ": using " + Short(value) + (unit.empty() ? "" : " " + unit) +
                       (why.empty() ? "" : " (" + why + ")"));
    }

    void FailRange(int code, const Field& field, const Range& range)
    {
        Fail(code, field.Subject() + " " + Quoted(field.Text()) + ": must be in " + range.Text());
    }

    // A real value: missing gives the default with a warning, a value
    // outside the range is fatal.
    double Real(int code, const Field& field, const Range& range, double fallback,
                const std::string& why = "")
    {
        const auto value = Value(field);
        if (!value) {
            // The fallback is in the field's own unit, like the range, so unit conversion has to
            // happen on the returned value and then covers given and default values alike.
            WarnDefault(code, field, fallback, range.unit, why);
            return fallback;
        }
        if (!range.Contains(*value)) {
            FailRange(code, field, range);
            // A placeholder that lets the caller go on to its next check of Failed(); the run is
            // already refused.
            return fallback;
        }
        return *value;
    }

    // The integer part of a value, with a warning when there was more.
    std::optional<double> WholePart(int code, const Field& field)
    {
        const auto value = Value(field);
        if (!value)
            return std::nullopt;
        // Cuts toward zero rather than rounding, so 5.9 becomes 5. Callers test their range on the
        // result, which means that 366.5 passes a range ending at 366, with a warning.
        const double whole = std::trunc(*value);
        if (whole != *value)
            Warn(code, field.Subject() + " " + Quoted(field.Text()) + " is not a whole number: using " +
                           Short(whole));
        return whole;
    }

    // A whole-number field with a fatal range.
    int Whole(int code, const Field& field, const Range& range, int fallback)
    {
        const auto value = WholePart(code, field);
        if (!value) {
            WarnDefault(code, field, fallback, range.unit);
            return fallback;
        }
        // The range must hold before the cast below, since converting a double that does not fit
        // an int is undefined behaviour.
        if (!range.Contains(*value)) {
            FailRange(code, field, range);
            return fallback;
        }
        return static_cast<int>(*value);
    }

private:
    Diagnostics& m_diagnostics;
    std::optional<EngineFailure> m_failure;
};

// Summer and winter values of one quantity: a season without a value takes
// the other season's before the default.
std::array<double, 2> SeasonPair(FieldReader& reader, int code, const Field& summer, const Field& winter,
                                 const Range& range, double fallback)
{
    // Both seasons are probed before anything is reported, so that a season which can borrow from
    // the other does not first get the warning for the plain default.
    const auto summerValue = reader.Value(summer);
    const auto winterValue = reader.Value(winter);
    if (!summerValue && winterValue) {
        reader.Warn(code, reader.MissingText(summer) + ": using " + winter.name + " " + Short(*winterValue));
        // The borrowed value still goes through the range check under the name of the field it was
        // written in. If it is refused, the message points at the entry the user has to change.
        const double v = reader.Real(code, winter, range, fallback);
        return {v, v};
    }
    if (summerValue && !winterValue) {
        reader.Warn(code, reader.MissingText(winter) + ": using " + summer.name + " " + Short(*summerValue));
        const double v = reader.Real(code, summer, range, fallback);
        return {v, v};
    }
    // Reached when both seasons have a value or neither has, so each is checked or defaulted
    // alone. The braces guarantee evaluation from left to right, which keeps summer's messages
    // ahead of winter's.
    return {reader.Real(code, summer, range, fallback), reader.Real(code, winter, range, fallback)};
}

// A pair that must not be inverted: a minimum above its maximum is swapped.
void OrderPair(FieldReader& reader, int code, const std::string& what, double& low, double& high)
{
    // Equal values are a valid pair. The test runs on values after defaults, so a given minimum
    // can also be swapped with a default maximum: an interception minimum of 0.05 with the maximum
    // missing ends as 0.02 and 0.05.
    if (low <= high)
        return;
    reader.Warn(code, what + ": the minimum " + Short(low) + " is above the maximum " + Short(high) +
                          ": the two are swapped");
    std::swap(low, high);
}

// Holds a layer's cleaned pairs between two passes over the layers: the table is needed early for
// the default porosity, but its curve can be built only when the residual water is known.
struct LayerTable {
    CleanedRetentionTable table;
    double largestTheta = 0;
};

LayerTable ReadRetentionTable(FieldReader& reader, const InputDataSet& dataSet, int layer, int pairCount,
                              bool countGiven)
{
    // Layers are numbered from 1 in messages and from 0 in the arrays.
    const auto i = static_cast<std::size_t>(layer - 1);
    std::vector<RetentionPair> pairs;
    for (int j = 0; j < pairCount; ++j) {
        const auto slot = static_cast<std::size_t>(j);
        // The tables are indexed by slot first and layer second. A pair with one half missing is
        // passed on as it is, so that the cleaning step can count it as dropped.
        pairs.push_back(
            {StrictNumber(dataSet.SoilWater[slot][i]), StrictNumber(dataSet.SoilWaterPotential[slot][i])});
    }
    LayerTable result{CleanRetentionTable(pairs), 0};
    const auto& table = result.table;
    const std::string subject = "layer " + std::to_string(layer) + " soil water table";
    // Without a usable pair count every slot is read, and unused slots are then expected.
    // Reporting them as dropped pairs would be noise, so the warning needs a count that promised
    // those pairs.
    if (countGiven && table.dropped > 0)
        reader.Warn(kRetentionTable,
                    subject + ": " + std::to_string(table.dropped) +
                        " pairs missing a value or with a water content outside [0, 1] are left out");
    if (table.duplicates > 0)
        reader.Warn(kRetentionTable, subject + ": " + std::to_string(table.duplicates) +
                                         " pairs repeat a water content; the first of each is used");
    if (table.mixedSigns)
        reader.Warn(kRetentionTable,
                    subject + ": the potentials have mixed signs; their sizes are used as suction");
    if (table.madeMonotone)
        reader.Warn(kRetentionTable,
                    subject +
                        ": suction rises with water content somewhere; it is held at the running minimum");
    if (table.points.size() < 2)
        reader.Warn(kRetentionTable, subject + ": fewer than 2 usable pairs; using the default curve "
                                               "(Brooks-Corey, 20 cm, lambda 0.25)");
    // Starts from 0, so a table without usable points leaves 0 and the default porosity falls back
    // to 0.45. A largest water content of 0.52 would raise that default to 0.52.
    for (const auto& point : table.points)
        result.largestTheta = std::max(result.largestTheta, point.theta);
    return result;
}

// Splits a line at blanks. Trimming the rest after each item swallows runs of blanks, so "31 28
// 31" gives three items and no empty ones, and a blank line gives none.
std::vector<std::string> BlankItems(std::string_view line)
{
    std::vector<std::string> items;
    std::string_view rest = TrimBlanks(line);
    while (!rest.empty()) {
        const auto blank = rest.find(' ');
        // With no further blank, find returns npos and substr takes the whole rest, which is the
        // last item.
        items.emplace_back(rest.substr(0, blank));
        rest = blank == std::string_view::npos ? std::string_view() : TrimBlanks(rest.substr(blank));
    }
    return items;
}

// Fills the gaps of a column by linear interpolation between the nearest
// valid days, and copies the nearest valid value at the ends of the year.
void FillGaps(std::vector<std::optional<double>>& column)
{
    const int count = static_cast<int>(column.size());
    // Index of the last day that had its own value, or -1 before the first. Days filled in below
    // do not move it, so interpolation runs between real values and not from one filled day to the
    // next.
    int previous = -1;
    for (int k = 0; k < count; ++k) {
        if (column[static_cast<std::size_t>(k)]) {
            previous = k;
            continue;
        }
        // Finds the first valid day after the gap, or the column's size when the gap reaches the
        // end.
        int next = k + 1;
        while (next < count && !column[static_cast<std::size_t>(next)])
            ++next;
        // The column stays entirely empty in this case, so code after the call cannot assume
        // values and must supply its own substitute.
        if (previous < 0 && next >= count)
            return; // no valid value at all
        for (int gap = k; gap < next; ++gap) {
            double value;
            if (previous < 0)
                value = *column[static_cast<std::size_t>(next)];
            else if (next >= count)
                value = *column[static_cast<std::size_t>(previous)];
            else {
                const double a = *column[static_cast<std::size_t>(previous)];
                const double b = *column[static_cast<std::size_t>(next)];
                // Weights by distance from the earlier day. With 10 on day 3 and 16 on day 6, day
                // 4 gets 10 + 6 * 1 / 3 = 12 and day 5 gets 14.
                value = a + (b - a) * (gap - previous) / static_cast<double>(next - previous);
            }
            column[static_cast<std::size_t>(gap)] = value;
        }
        // The loop's own increment then lands on the valid day that closed the gap, which becomes
        // the new previous day.
        k = next - 1;
    }
}

// What sets one climate column apart from another, so that a single routine can read them all: the
// name used in warnings, the position, the accepted range and the message code.
struct ColumnSpec {
    const char* name;
    int column; // in the climate table, 1..5
    Range range;
    int code;
};

// Reads one climate column of the given records; values missing or out of
// range become empty, and one warning tells how many and where the first was.
std::vector<std::optional<double>> ReadColumn(FieldReader& reader, const InputDataSet& dataSet, int records,
                                              int yearLength, const ColumnSpec& climateColumn,
                                              const char* action)
{
    // Sized for the whole year and empty at first. Days beyond the last record therefore stay
    // empty and are filled like any other gap, without being counted as bad records.
    std::vector<std::optional<double>> column(static_cast<std::size_t>(yearLength));
    int bad = 0;
    std::string first;
    // Stops at the shorter of the two lengths: surplus records are left out, and a short table is
    // not read past its records.
    for (int r = 0; r < std::min(records, yearLength); ++r) {
        const auto& row = dataSet.ClimateTable[static_cast<std::size_t>(r)];
        const std::string& text = row[static_cast<std::size_t>(climateColumn.column)];
        const auto value = StrictNumber(text);
        if (value && climateColumn.range.Contains(*value)) {
            column[static_cast<std::size_t>(r)] = *value;
            continue;
        }
        // Only the first bad day is described, by its record number and the row's first cell. A
        // column that is bad all year thus gives one warning instead of hundreds.
        if (bad++ == 0)
            first = "day record " + std::to_string(r + 1) + " " + Quoted(row[0]) + " holds " + Quoted(text);
    }
    if (bad > 0)
        reader.Warn(climateColumn.code, std::string(climateColumn.name) + " missing or outside " +
                                            climateColumn.range.Text() + " on " + std::to_string(bad) +
                                            " days (first: " + first + "): " + action);
    return column;
}

std::optional<ClimateSeries> ReadClimate(FieldReader& reader, const InputDataSet& dataSet,
                                         int climateLineCount)
{
    ClimateSeries climate;
    // The count comes from the caller, so it is limited to what the line array can hold before any
    // line is indexed.
    const int lineCount = std::clamp(climateLineCount, 0, kMaxClimateLines);
    climate.title = lineCount >= 1 ? dataSet.ClimateLines[0] : std::string();
    const std::string monthLine = lineCount >= 2 ? dataSet.ClimateLines[1] : std::string();
    // The title and the month-length line come before the day records, so 367 lines give 365
    // records. The lower bound of 0 covers sections with fewer than two lines, and the upper one
    // keeps to the rows of the table.
    const int records = std::min(std::max(0, lineCount - 2), kClimateTableRows);

    const auto items = BlankItems(monthLine);
    bool lengthsValid = items.size() >= 12;
    // Stops at the first unusable length, which may leave the array partly filled; the fallback
    // below overwrites all twelve entries. Fractions are cut here without a warning, so 30.9
    // counts as 30.
    for (std::size_t m = 0; lengthsValid && m < 12; ++m) {
        const auto value = StrictNumber(items[m]);
        const double whole = value ? std::trunc(*value) : 0;
        lengthsValid = value && whole >= 1 && whole <= 31;
        if (lengthsValid)
            climate.monthLength[m] = static_cast<int>(whole);
    }
    const int sum = std::accumulate(climate.monthLength.begin(), climate.monthLength.end(), 0);
    // Twelve plausible lengths are not enough: their sum must make a year, because every daily
    // array is sized from it and day numbers are reduced by it.
    lengthsValid = lengthsValid && (sum == 365 || sum == 366);
    if (!lengthsValid) {
        // Only a record count that is itself a full year can stand in for the missing calendar.
        // With 360 records neither the month lengths nor the type of year can be known, so the run
        // stops.
        if (records != 365 && records != 366) {
            reader.Fail(kMonthLengths,
                        "month-length line " + Quoted(monthLine) +
                            ": twelve lengths of 1..31 days summing to 365 or 366 are needed, and the " +
                            std::to_string(records) + " day records give no calendar to fall back on");
            return std::nullopt;
        }
        // The record count decides on the leap day: 366 records give February 29 days, 365 give it
        // 28.
        climate.monthLength = {31, records == 366 ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        reader.Warn(kMonthLengths, "month-length line " + Quoted(monthLine) +
                                       " does not give twelve lengths of 1..31 days summing to 365 or 366: "
                                       "using the standard calendar of " +
                                       std::to_string(records) + " days");
    }
    // The start month is an optional thirteenth item on the same line. A missing or unusable one
    // costs only a warning, and it is judged even when the month lengths before it were replaced.
    const auto start = items.size() >= 13 ? StrictNumber(items[12]) : std::nullopt;
    if (start && std::trunc(*start) >= 1 && std::trunc(*start) <= 12) {
        climate.startMonth = static_cast<int>(std::trunc(*start));
    } else {
        climate.startMonth = 1;
        reader.Warn(kStartMonth, "start month " + Quoted(items.size() >= 13 ? items[12] : std::string()) +
                                     " of the month-length line is not 1..12: starting in January");
    }

    // Taken after the calendar is settled, so it is 365 or 366 whether the lengths were read or
    // substituted.
    const int yearLength = climate.YearLength();
    if (records > yearLength) {
        reader.Warn(kRecordCount, "the climate section holds " + std::to_string(records) +
                                      " day records for a year of " + std::to_string(yearLength) +
                                      " days: the last " + std::to_string(records - yearLength) +
                                      " are ignored");
    } else if (records < yearLength) {
        const int missing = yearLength - records;
        // A short tail can be copied from neighbouring days, but a larger hole is refused. For a
        // 365-day year 334 records are still accepted and 333 are not.
        if (missing > 31) {
            reader.Fail(kRecordCount, "the climate section holds " + std::to_string(records) +
                                          " day records for a year of " + std::to_string(yearLength) +
                                          " days: at most 31 may be missing at the end");
            return std::nullopt;
        }
        reader.Warn(kRecordCount, "the climate section holds " + std::to_string(records) +
                                      " day records for a year of " + std::to_string(yearLength) +
                                      " days: the last " + std::to_string(missing) +
                                      " days are added with no rain and weather from the nearest days");
    }

    // Rain, radiation and wind may be 0, so their ranges include it. Vapour pressure has an open
    // low end, and a 0 there is treated as a missing value.
    const ColumnSpec rain{"rainfall", 1, Closed(0, 100, "cm"), kRainfall};
    const ColumnSpec radiation{"solar radiation", 2, Closed(0, 1500, "ly"), kRadiation};
    const ColumnSpec vapour{"vapour pressure", 3, OpenLow(0, 100, "mbar"), kVapour};
    const ColumnSpec temperature{"air temperature", 4, Closed(-60, 60, "degrees C"), kTemperature};
    const ColumnSpec wind{"wind speed", 5, Closed(0, 60, "m/s"), kWind};
    const char* interpolated = "filled from the nearest valid days";

    // Temperature is read ahead of the other columns because it alone has no substitute, and
    // because the substitute for vapour pressure is computed from it.
    auto temperatures = ReadColumn(reader, dataSet, records, yearLength, temperature, interpolated);
    if (std::none_of(temperatures.begin(), temperatures.end(), [](const auto& v) { return v.has_value(); })) {
        reader.Fail(kTemperatureColumn,
                    "no day record holds a valid air temperature; the model cannot run without it");
        return std::nullopt;
    }
    // Follows the test for an empty column, so at least one valid day exists and every day has a
    // value afterwards.
    FillGaps(temperatures);
    // Rain is not interpolated: a gap between two wet days would otherwise receive invented water.
    // Its empty days become 0 when the days are assembled.
    auto rains = ReadColumn(reader, dataSet, records, yearLength, rain, "set to 0");
    auto radiations = ReadColumn(reader, dataSet, records, yearLength, radiation, interpolated);
    auto vapours = ReadColumn(reader, dataSet, records, yearLength, vapour, interpolated);
    auto winds = ReadColumn(reader, dataSet, records, yearLength, wind, interpolated);
    auto empty = [](const std::vector<std::optional<double>>& column) {
        return std::none_of(column.begin(), column.end(), [](const auto& v) { return v.has_value(); });
    };
    // Passes the decision on with the climate, because a radiation of 0 in every day could
    // otherwise not be told from measured zeros.
    climate.radiationFromExtraterrestrial = empty(radiations);
    if (climate.radiationFromExtraterrestrial)
        reader.Warn(kRadiation,
                    "no day record holds a valid solar radiation: using half the extraterrestrial radiation");
    // Remembered in a flag because the choice is made day by day further down, where each day's
    // own temperature is needed.
    const bool noVapour = empty(vapours);
    if (noVapour)
        reader.Warn(kVapour,
                    "no day record holds a valid vapour pressure: using 70 % of the saturation pressure");
    if (empty(winds))
        reader.Warn(kWind, "no day record holds a valid wind speed: using 2 m/s");
    // A wholly empty column comes back unchanged from these calls, and the assembly below then
    // applies the substitute already announced in the warnings.
    FillGaps(radiations);
    FillGaps(vapours);
    FillGaps(winds);

    climate.days.resize(static_cast<std::size_t>(yearLength));
    for (std::size_t k = 0; k < climate.days.size(); ++k) {
        DayWeather& day = climate.days[k];
        // Can be dereferenced without a test, since the filled temperature column has no empty day
        // left.
        day.temperature = *temperatures[k];
        day.rain = rains[k].value_or(0.0);
        day.radiation = radiations[k].value_or(0.0);
        // The flag guards the dereference: unless the whole column was empty, gap filling has
        // given each day a value. The factor 10 brings the computed pressure to the mbar in which
        // the column is read.
        day.vapour = noVapour ? 0.7 * SaturationVapourPressure(day.temperature) * 10.0 : *vapours[k];
        // The 2 m/s is reached only when no wind speed was valid in the whole year; single gaps
        // have been interpolated by now.
        day.wind = winds[k].value_or(2.0);
    }
    return climate;
}

} // namespace

// Accepts a text only if all of it is one finite number. Blanks around it are allowed, and so are
// forms such as "1e3", while "12 cm" gives no value instead of 12. Callers thus treat a malformed
// entry as missing rather than using part of it.
std::optional<double> StrictNumber(std::string_view text)
{
    // An owned copy, because strtod needs a terminated string and a string view does not promise
    // one.
    const std::string trimmed(TrimBlanks(text));
    if (trimmed.empty() || AsciiLower(trimmed) == "n/a")
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(trimmed.c_str(), &end);
    // The end pointer must have reached the last character, which refuses trailing text. The
    // finite test refuses "inf" and "nan", which strtod accepts, and also overflow such as
    // "1e999".
    if (end != trimmed.c_str() + trimmed.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Derived from the month lengths on each call, so the two cannot disagree. ReadClimate returns a
// series only when this sum is 365 or 366.
int ClimateSeries::YearLength() const
{
    return std::accumulate(monthLength.begin(), monthLength.end(), 0);
}

// Returns either a complete input or the first failure, never a partly filled input. Warnings
// reach the diagnostics in both cases. Values are converted to the model's units here, once, while
// messages keep the units the user writes.
std::expected<ModelInput, EngineFailure> ReadModelInput(const InputDataSet& ds, int climateLineCount,
                                                        Diagnostics& diagnostics)
{
    FieldReader reader(diagnostics);
    ModelInput input;
    ModelParameters& p = input.parameters;
    // Copies the stored failure into the return value, so it may be called only where a failure
    // has been recorded.
    auto failed = [&]() { return std::unexpected(reader.Failure()); };

    // Layers.
    const Field countField = SiteField("SoilLayerCount", ds.SoilLayerCount);
    // Read with WholePart because the count has no default: every later per-layer field depends on
    // it, so a missing one is fatal.
    const auto count = reader.WholePart(kLayerCount, countField);
    if (!count) {
        reader.Fail(kLayerCount,
                    reader.MissingText(countField) + ": the number of soil layers (1..5) is required");
        return failed();
    }
    if (*count < 1 || *count > kMaxLayers) {
        reader.Fail(kLayerCount, "SoilLayerCount " + Quoted(ds.SoilLayerCount) + ": must be in 1..5");
        return failed();
    }
    const int n = static_cast<int>(*count);

    const Field pairCountField = SiteField("SwpValueCount", ds.SwpValueCount);
    const auto pairCount = reader.WholePart(kRetentionTable, pairCountField);
    // A given count is only a limit on the slots to read. If it is missing or out of bounds, all
    // slots are read and the cleaning step discards the unusable ones, which is why this is no
    // failure.
    const bool pairCountGiven = pairCount && *pairCount >= 3 && *pairCount <= kSoilWaterSlots;
    if (!pairCountGiven)
        reader.Warn(kRetentionTable, (pairCount ? "SwpValueCount " + Quoted(ds.SwpValueCount) + " is not 3..9"
                                                : reader.MissingText(pairCountField)) +
                                         ": using every pair present in the soil water tables");
    const int pairs = pairCountGiven ? static_cast<int>(*pairCount) : kSoilWaterSlots;

    // Sized once, before references to its elements are taken; resizing it later would invalidate
    // them.
    p.layers.resize(static_cast<std::size_t>(n));
    std::vector<LayerTable> tables;
    // Begins at the upper limit for a porosity, so the first layer's value replaces it and the
    // minimum is correct from there on.
    double smallestPorosity = 1;
    for (int layer = 1; layer <= n; ++layer) {
        const auto i = static_cast<std::size_t>(layer - 1);
        SoilLayer& soil = p.layers[i];
        const Field thickness = LayerField("LayerThickness", ds.LayerThickness[i], layer);
        const Range thicknessRange = OpenLow(0, 1e4, "cm");
        const auto thicknessValue = reader.Value(thickness);
        if (!thicknessValue) {
            reader.Fail(kThickness, reader.MissingText(thickness) + ": every layer needs its thickness in " +
                                        thicknessRange.Text());
            return failed();
        }
        if (!thicknessRange.Contains(*thicknessValue)) {
            reader.FailRange(kThickness, thickness, thicknessRange);
            return failed();
        }
        // Strictly positive from here on, so water depths scale with it and the root shares below
        // can divide by a sum of thicknesses.
        soil.thickness = *thicknessValue;

        tables.push_back(ReadRetentionTable(reader, ds, layer, pairs, pairCountGiven));
        // The default must not fall below a water content the table itself reports, or the layer
        // would hold less at saturation than was measured in it.
        const double defaultPorosity = std::max(0.45, tables.back().largestTheta);
        const Field porosity = LayerField("Porosity", ds.Porosity[i], layer);
        soil.porosity = reader.Real(kPorosity, porosity, {0, 1, true, true, ""}, defaultPorosity,
                                    "the larger of 0.45 and the table's largest water content");
        if (reader.Failed())
            return failed();
        smallestPorosity = std::min(smallestPorosity, soil.porosity);
    }

    const Field residual = SiteField("ResidualWater", ds.ResidualWater);
    // One residual serves all layers, so it is bounded by the smallest porosity, with that end
    // open. With porosities 0.45 and 0.38, a value of 0.38 is refused because the second layer
    // would have no room for moving water.
    p.residualWater = reader.Real(kResidual, residual, {0, smallestPorosity, false, true, ""}, 0.0);
    if (reader.Failed())
        return failed();

    // A second pass, because the curves need the residual water, and that could be checked only
    // once every layer's porosity was known.
    for (int layer = 1; layer <= n; ++layer) {
        const auto i = static_cast<std::size_t>(layer - 1);
        SoilLayer& soil = p.layers[i];
        soil.retention = RetentionCurve(tables[i].table.points, soil.porosity, p.residualWater);
        // Read from the finished curve, so the default agrees with the porosity and residual water
        // in use. It is computed even when a value is given, since an out-of-range one falls back
        // to it.
        const double defaultCapacity = soil.retention.WaterContentAt(kFieldCapacitySuction);
        const Field capacity = LayerField("FieldCapacity", ds.FieldCapacity[i], layer);
        const auto capacityValue = reader.Value(capacity);
        // Both ends are open: field capacity has to lie strictly between residual water and
        // saturation. A value outside only costs a warning because the curve offers a sound
        // replacement.
        const Range capacityRange{p.residualWater, soil.porosity, true, true, ""};
        const std::string capacityWhy = "the water content at 340 cm suction";
        if (!capacityValue) {
            reader.WarnDefault(kFieldCapacity, capacity, defaultCapacity, "", capacityWhy);
            soil.fieldCapacity = defaultCapacity;
        } else if (!capacityRange.Contains(*capacityValue)) {
            reader.Warn(kFieldCapacity, capacity.Subject() + " " + Quoted(capacity.Text()) + " is outside " +
                                            capacityRange.Text() + ": using " + Short(defaultCapacity) +
                                            " (" + capacityWhy + ")");
            soil.fieldCapacity = defaultCapacity;
        } else {
            soil.fieldCapacity = *capacityValue;
        }

        // Initial water is a depth in cm over the whole layer, not a fraction. A 20 cm layer with
        // field capacity 0.3 and porosity 0.45 starts with 6 cm by default and can hold at most 9
        // cm.
        const double capacityWater = soil.fieldCapacity * soil.thickness;
        const double fullWater = soil.porosity * soil.thickness;
        const Field initial = LayerField("InitialWater", ds.InitialWater[i], layer);
        const auto initialValue = reader.Value(initial);
        if (!initialValue) {
            reader.WarnDefault(kInitialWater, initial, capacityWater, "cm", "field capacity times thickness");
            soil.initialWater = capacityWater;
        } else if (*initialValue < 0) {
            // A negative depth has no sensible reading and stops the run, while too much water is
            // cut to saturation with a warning in the next branch.
            reader.Fail(kInitialWater, initial.Subject() + " " + Quoted(initial.Text()) +
                                           ": must be in [0, " + Short(fullWater) + "] cm");
            return failed();
        } else if (*initialValue > fullWater) {
            reader.Warn(kInitialWater, initial.Subject() + " " + Quoted(initial.Text()) +
                                           " is more than the layer holds at saturation: using " +
                                           Short(fullWater) + " cm");
            soil.initialWater = fullWater;
        } else {
            soil.initialWater = *initialValue;
        }

        soil.satConductivity =
            reader.Real(kSatConductivity, LayerField("SatConductivity", ds.SatConductivity[i], layer),
                        Closed(0, 1e5, "cm/d"), 10.0);
        if (reader.Failed())
            return failed();
    }

    // The default follows from the formula in the message: 3 + 2 / 0.25 = 11. A failure here is
    // not tested at once; the check after the site values covers it, and warnings in between are
    // held back.
    p.conductivityExponent =
        reader.Real(kExponent, SiteField("UnsatConductivityExponent", ds.UnsatConductivityExponent),
                    OpenLow(0, 50), 11.0, "Brooks-Corey 3 + 2/lambda with lambda 0.25");

    const Field increments = SiteField("ConductivityIncrements", ds.ConductivityIncrements);
    // Uses WholePart instead of Whole because a bad number of sub-steps is not fatal: below 1
    // gives the default, above 1440 gives 1440, which is one step a minute.
    const auto incrementValue = reader.WholePart(kIncrements, increments);
    if (!incrementValue) {
        reader.WarnDefault(kIncrements, increments, 24, "sub-steps a day");
        p.subSteps = 24;
    } else if (*incrementValue < 1) {
        reader.Warn(kIncrements, "ConductivityIncrements " + Quoted(ds.ConductivityIncrements) +
                                     " is below 1: using 24 sub-steps a day");
        p.subSteps = 24;
    } else if (*incrementValue > 1440) {
        reader.Warn(kIncrements, "ConductivityIncrements " + Quoted(ds.ConductivityIncrements) +
                                     " is above 1440: using 1440 sub-steps a day");
        p.subSteps = 1440;
    } else {
        p.subSteps = static_cast<int>(*incrementValue);
    }

    // Site and air.
    const Field aspect = SiteField("Aspect", ds.Aspect);
    if (const auto value = reader.Value(aspect)) {
        // Any angle is accepted and reduced to one turn. The remainder keeps the sign of the
        // input, so 450 gives 90 at once, while -90 stays -90 and needs the addition to become
        // 270.
        p.aspect = std::fmod(*value, 360.0);
        if (p.aspect < 0)
            p.aspect += 360.0;
    } else {
        reader.WarnDefault(kAspect, aspect, 180, "degrees", "facing south");
        p.aspect = 180;
    }
    p.slope = reader.Real(kSlope, SiteField("Slope", ds.Slope), Closed(0, 89, "degrees"), 0.0, "level");
    p.latitude = reader.Real(kLatitude, SiteField("Latitude", ds.Latitude), Closed(-90, 90, "degrees"), 40.0);
    // Read in bar and stored in kPa: the default 1.013 becomes 101.3.
    p.airPressure = 100.0 * reader.Real(kAirPressure, SiteField("AirPressure", ds.AirPressure),
                                        Closed(0.3, 1.1, "bar"), 1.013);
    // Read in cal/(g K). The factor 4184 leads to J/(kg K) and 1e-6 to MJ/(kg K), so the default
    // 0.2421 is stored as about 0.001013.
    p.specificHeat = reader.Real(kSpecificHeat, SiteField("AirSpecificHeat", ds.AirSpecificHeat),
                                 Closed(0.1, 0.5, "cal/(g K)"), 0.2421) *
                     4184.0 * 1e-6;
    // Entered in cm and stored in metres.
    p.leafLength =
        reader.Real(kLeafLength, SiteField("LeafLength", ds.LeafLength), OpenLow(0, 100, "cm"), 5.0) / 100.0;
    // Entered in percent and stored as a fraction; SeasonAndLeafArea treats a stored value below
    // 0.01 as no canopy.
    p.canopyCover = reader.Real(kCanopyCover, SiteField("HiddenCanopyValue", ds.HiddenCanopyValue),
                                Closed(0, 100, "%"), 100.0, "full cover") /
                    100.0;
    if (reader.Failed())
        return failed();

    // Roots: layers 1 and 2 as far as they exist.
    const int rootLayers = p.RootLayerCount();
    // Total thickness of the layers that can hold roots, used to share roots by depth when no
    // percentages are given.
    double rootDepth = 0;
    for (int r = 0; r < rootLayers; ++r)
        rootDepth += p.layers[static_cast<std::size_t>(r)].thickness;
    // The second entry stays 0 when there is only one root layer, so the sums below work without a
    // special case.
    std::array<double, 2> percent{0, 0};
    for (int r = 0; r < rootLayers; ++r) {
        const auto k = static_cast<std::size_t>(r);
        // Layers of 10 and 30 cm give defaults of 25 and 75 percent.
        const double proportional = 100.0 * p.layers[k].thickness / rootDepth;
        percent[k] = reader.Real(kRootPercent, LayerField("RootPercent", ds.RootPercent[k], r + 1),
                                 Closed(0, 100, "%"), proportional, "in proportion to the layer thickness");
        const Field area = LayerField("RootArea", ds.RootArea[k], r + 1);
        if (const auto value = reader.Value(area); value && *value < 0)
            reader.Warn(kRootArea,
                        area.Subject() + " " + Quoted(area.Text()) + " is negative (the value is not used)");
    }
    if (reader.Failed())
        return failed();
    // Guards the division below, which would otherwise be 0 by 0 when both layers are given as 0
    // percent.
    if (percent[0] + percent[1] <= 0) {
        reader.Warn(kRootPercent,
                    "RootPercent of the root layers sums to 0: roots in proportion to the layer thickness");
        for (int r = 0; r < rootLayers; ++r)
            percent[static_cast<std::size_t>(r)] =
                p.layers[static_cast<std::size_t>(r)].thickness / rootDepth;
    }
    const double percentSum = percent[0] + percent[1];
    // Scales the shares to a sum of 1, whatever they add up to: 30 and 30 percent become 0.5 each.
    // The same step accepts the plain fractions set by the fallback above.
    p.rootWeight = {percent[0] / percentSum, percent[1] / percentSum};

    p.soilHeatMean = reader.Real(kSoilHeat, SiteField("SoilNetEnergyFlux", ds.SoilNetEnergyFlux),
                                 Closed(-1000, 1000, "ly/d"), 0.0);
    p.soilHeatAmplitude = reader.Real(kSoilHeat, SiteField("SoilNetFluxVariation", ds.SoilNetFluxVariation),
                                      Closed(-1000, 1000, "ly/d"), 0.0);

    // Canopy.
    p.barkStorage = reader.Real(kBarkStorage, SiteField("HiddenVegetationValue1", ds.HiddenVegetationValue1),
                                Closed(0, 1), 0.2);
    // The length of the year is not known yet, so day 366 is allowed for now; the leaf dates are
    // limited again after the climate is read.
    const Range dayRange = Closed(1, 366);
    p.summerStart = reader.Whole(kSeasonDays, SiteField("HiddenVegetationValue2", ds.HiddenVegetationValue2),
                                 dayRange, 135);
    p.summerEnd = reader.Whole(kSeasonDays, SiteField("HiddenVegetationValue3", ds.HiddenVegetationValue3),
                               dayRange, 289);
    p.interceptionMin = reader.Real(kInterception, SiteField("InterceptionMin", ds.InterceptionMin),
                                    Closed(0, 1, "cm"), 0.01);
    p.interceptionMax = reader.Real(kInterception, SiteField("InterceptionMax", ds.InterceptionMax),
                                    Closed(0, 1, "cm"), 0.02);
    // Must follow both reads, since either value may be a default that ends up on the wrong side
    // of the other.
    OrderPair(reader, kInterception, "InterceptionMin and InterceptionMax", p.interceptionMin,
              p.interceptionMax);
    p.leafAreaMin =
        reader.Real(kLeafArea, SiteField("MinLeafAreaIndex", ds.MinLeafAreaIndex), Closed(0, 20), 0.0);
    p.leafAreaMax =
        reader.Real(kLeafArea, SiteField("MaxLeafAreaIndex", ds.MaxLeafAreaIndex), Closed(0, 20), 4.0);
    OrderPair(reader, kLeafArea, "MinLeafAreaIndex and MaxLeafAreaIndex", p.leafAreaMin, p.leafAreaMax);
    p.leafOutStart = reader.Whole(kLeafDates, SiteField("LeafOutStart", ds.LeafOutStart), dayRange, 120);
    p.leafOutEnd = reader.Whole(kLeafDates, SiteField("LeafOutEnd", ds.LeafOutEnd), dayRange, 150);
    p.leafFallStart = reader.Whole(kLeafDates, SiteField("LeafFallStart", ds.LeafFallStart), dayRange, 270);
    p.leafFallEnd = reader.Whole(kLeafDates, SiteField("LeafFallEnd", ds.LeafFallEnd), dayRange, 300);
    if (reader.Failed())
        return failed();

    // The resulting arrays hold summer first and winter second, an order the loop that fills the
    // season parameters depends on. Minimum and maximum are compared only there, season by season.
    const auto minRes =
        SeasonPair(reader, kStomatalRes, SiteField("MinStomatalResSummer", ds.MinStomatalResSummer),
                   SiteField("MinStomatalResWinter", ds.MinStomatalResWinter), OpenLow(0, 1e4, "s/cm"), 1.0);
    const auto maxRes =
        SeasonPair(reader, kStomatalRes, SiteField("MaxStomatalResSummer", ds.MaxStomatalResSummer),
                   SiteField("MaxStomatalResWinter", ds.MaxStomatalResWinter), OpenLow(0, 1e4, "s/cm"), 50.0);
    const auto ratio =
        SeasonPair(reader, kConvLatentRatio, SiteField("ConvLatentRatioSummer", ds.ConvLatentRatioSummer),
                   SiteField("ConvLatentRatioWinter", ds.ConvLatentRatioWinter), Closed(0.1, 10), 1.0);
    const auto albedo = SeasonPair(reader, kAlbedo, SiteField("AlbedoSummer", ds.AlbedoSummer),
                                   SiteField("AlbedoWinter", ds.AlbedoWinter), Closed(0, 100, "%"), 15.0);
    if (reader.Failed())
        return failed();
    // The potential may be given with either sign; its size must lie in (0, 1000] bar.
    std::array<double, 2> potential{15.0, 15.0};
    {
        const Field summer = SiteField("PotentialAtMaxResSummer", ds.PotentialAtMaxResSummer);
        const Field winter = SiteField("PotentialAtMaxResWinter", ds.PotentialAtMaxResWinter);
        // Applied to the absolute value, which is why this quantity does not go through
        // SeasonPair: its range check would look at the signed number. Both -15 and 15 pass, while
        // 0 is refused.
        const Range size = OpenLow(0, 1000, "bar (its size)");
        // Each value that is present is checked before any borrowing, so a refusal names the field
        // it was written in.
        for (const Field* field : {&summer, &winter}) {
            const auto value = reader.Value(*field);
            if (value && !size.Contains(std::fabs(*value))) {
                reader.FailRange(kPotentialAtMaxRes, *field, size);
                return failed();
            }
        }
        const auto s = reader.Value(summer);
        const auto w = reader.Value(winter);
        if (!s && !w) {
            reader.WarnDefault(kPotentialAtMaxRes, summer, 15, "bar");
            reader.WarnDefault(kPotentialAtMaxRes, winter, 15, "bar");
        } else if (!s) {
            reader.Warn(kPotentialAtMaxRes,
                        reader.MissingText(summer) + ": using " + winter.name + " " + Short(*w));
        } else if (!w) {
            reader.Warn(kPotentialAtMaxRes,
                        reader.MissingText(winter) + ": using " + summer.name + " " + Short(*s));
        }
        // Each season takes its own value, then the other's, then 15. A summer value of -12 with
        // winter missing gives 12 for both.
        potential = {std::fabs(s.value_or(w.value_or(15.0))), std::fabs(w.value_or(s.value_or(15.0)))};
    }
    const auto rxu =
        SeasonPair(reader, kRxuCurve, SiteField("RxuCurveSummer", ds.RxuCurveSummer),
                   SiteField("RxuCurveWinter", ds.RxuCurveWinter), OpenLow(0, 1000, "(s/cm)(m/s)"), 2.08);
    p.litterResistance = reader.Real(kLitterResistance, SiteField("LitterResistance", ds.LitterResistance),
                                     Closed(0, 1000, "d"), 0.0);
    if (reader.Failed())
        return failed();
    for (int season = 0; season < 2; ++season) {
        const auto k = static_cast<std::size_t>(season);
        // A reference, so the assignments below write straight into the parameters of that season.
        SeasonParameters& set = season == 0 ? p.summer : p.winter;
        set.minStomatalRes = minRes[k];
        set.maxStomatalRes = maxRes[k];
        // Done after the seasons have been filled from each other and from defaults. A minimum of
        // 60 with no maximum in either season meets the default 50 and is stored as 50 and 60.
        OrderPair(reader, kStomatalRes,
                  season == 0 ? "MinStomatalResSummer and MaxStomatalResSummer"
                              : "MinStomatalResWinter and MaxStomatalResWinter",
                  set.minStomatalRes, set.maxStomatalRes);
        set.convLatentRatio = ratio[k];
        set.albedo = albedo[k] / 100.0;
        // Entered in bar and stored as a suction in cm of water, the unit the retention curve is
        // also asked in.
        set.suctionAtMaxRes = potential[k] * kCmWaterPerBar;
        set.rxu = rxu[k];
    }

    // Climate, and what depends on the length of the year.
    auto climate = ReadClimate(reader, ds, climateLineCount);
    if (!climate)
        return failed();
    input.climate = std::move(*climate);
    const int yearLength = input.climate.YearLength();
    // In a 365-day year a date of 366 becomes 365, so that each date names an existing day.
    for (int* date : {&p.leafOutStart, &p.leafOutEnd, &p.leafFallStart, &p.leafFallEnd})
        *date = std::min(*date, yearLength);
    // Days from one date forward to another, going round the end of the year if needed. The added
    // year keeps the result from being negative: from 300 to 60 in 365 days is 125.
    auto span = [&](int from, int to) { return ((to - from) % yearLength + yearLength) % yearLength; };
    const int leafYear = span(p.leafOutStart, p.leafOutEnd) + span(p.leafOutEnd, p.leafFallStart) +
                         span(p.leafFallStart, p.leafFallEnd);
    // Detects dates in the wrong order, since each backward step costs nearly a full turn. The
    // defaults take 30 + 120 + 30 = 180 days. With the middle two exchanged the spans are 150, 245
    // and 150, together 545, and the run stops. SeasonAndLeafArea needs this, as it lays the three
    // spans end to end within one year.
    if (leafYear > yearLength) {
        reader.Fail(kLeafDates, "leaf dates LeafOutStart " + std::to_string(p.leafOutStart) +
                                    ", LeafOutEnd " + std::to_string(p.leafOutEnd) + ", LeafFallStart " +
                                    std::to_string(p.leafFallStart) + ", LeafFallEnd " +
                                    std::to_string(p.leafFallEnd) +
                                    ": leaf-out, full leaf and leaf-fall take " + std::to_string(leafYear) +
                                    " days, more than the year's " + std::to_string(yearLength));
        return failed();
    }
    if (reader.Failed())
        return failed();
    return input;
}

} // namespace quilvan
