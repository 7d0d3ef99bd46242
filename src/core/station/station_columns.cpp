/*
 * Matches the header names of a station table to quantities and units, and decides which columns
 * are read. The unit table gives each accepted name its quantity and its conversion to the data
 * file's unit. FindStationColumns first sorts the names into recognised and ignored ones, then
 * checks that the recognised ones cover a full day of weather, and last drops those that another
 * column makes needless. It works on the header alone and returns either the chosen columns or one
 * error, for the first problem it meets.
 */
#include "station/station_columns.h"

#include "common/text.h"

#include <algorithm>
#include <optional>

namespace quilvan {

namespace {

using Q = StationQuantity;

// 1 langley = 1 cal cm-2 = 0.04184 MJ m-2; a mean of 1 W m-2 over a day is
// 0.0864 MJ m-2.
constexpr double kMegajoulePerLangley = 0.04184;
// Scale of a Fahrenheit degree. The offset in the table is -32 times this because the scaling
// comes first: 50 * 5 / 9 - 32 * 5 / 9 = 10.
constexpr double kFahrenheit = 5.0 / 9.0;

// The last two members are a factor and an offset that lead to the unit DataFileUnit names, as
// value * factor + offset. For example, 25 mm give 2.5 cm, 1.2 kPa give 12 mbar, 36 km/h give 10
// m/s and 20 MJ m-2 give about 478 langley. Relative humidity stays a percentage here. Names must
// differ by more than case, since UnitNamed returns the first match.
constexpr StationUnit kUnits[] = {
    {"date", Q::Date, "", 1, 0},
    {"precipitation_mm", Q::Precipitation, "mm", 0.1, 0},
    {"precipitation_cm", Q::Precipitation, "cm", 1, 0},
    {"precipitation_in", Q::Precipitation, "in", 2.54, 0},
    {"radiation_MJ_m2", Q::Radiation, "MJ m-2 d-1", 1 / kMegajoulePerLangley, 0},
    {"radiation_W_m2", Q::Radiation, "W m-2 (daily mean)", 0.0864 / kMegajoulePerLangley, 0},
    {"radiation_langley", Q::Radiation, "langley", 1, 0},
    {"vapour_pressure_kPa", Q::VapourPressure, "kPa", 10, 0},
    {"vapour_pressure_hPa", Q::VapourPressure, "hPa", 1, 0},
    {"vapour_pressure_mbar", Q::VapourPressure, "mbar", 1, 0},
    {"vapor_pressure_kPa", Q::VapourPressure, "kPa", 10, 0},
    {"vapor_pressure_hPa", Q::VapourPressure, "hPa", 1, 0},
    {"vapor_pressure_mbar", Q::VapourPressure, "mbar", 1, 0},
    {"relative_humidity_pct", Q::RelativeHumidity, "%", 1, 0},
    {"temperature_C", Q::Temperature, "degrees C", 1, 0},
    {"temperature_F", Q::Temperature, "degrees F", kFahrenheit, -32 * kFahrenheit},
    {"temperature_K", Q::Temperature, "K", 1, -273.15},
    {"tmin_C", Q::TemperatureMin, "degrees C", 1, 0},
    {"tmin_F", Q::TemperatureMin, "degrees F", kFahrenheit, -32 * kFahrenheit},
    {"tmin_K", Q::TemperatureMin, "K", 1, -273.15},
    {"tmax_C", Q::TemperatureMax, "degrees C", 1, 0},
    {"tmax_F", Q::TemperatureMax, "degrees F", kFahrenheit, -32 * kFahrenheit},
    {"tmax_K", Q::TemperatureMax, "K", 1, -273.15},
    {"wind_m_s", Q::Wind, "m/s", 1, 0},
    {"wind_km_h", Q::Wind, "km/h", 1 / 3.6, 0},
    {"wind_mph", Q::Wind, "mph", 0.44704, 0},
    {"wind_kn", Q::Wind, "kn", 1852.0 / 3600.0, 0},
};

// A name that is a quantity without its unit: read as any unit, the values
// could be wrong by a factor of ten, so it is refused rather than guessed
// or passed over.
struct Stem {
    // Must be in lower case, as it is compared with a lowercased header name as it stands.
    std::string_view name;
    // The names to offer in a message, ready to be put into a sentence.
    std::string_view choices;
};
// The order matters: FindStationColumns takes the choices for precipitation, radiation and wind
// from positions 0, 1 and 8, so a row inserted before them would put the wrong names into its
// messages.
constexpr Stem kStems[] = {
    {"precipitation", "precipitation_mm, precipitation_cm or precipitation_in"},
    {"radiation", "radiation_MJ_m2, radiation_W_m2 or radiation_langley"},
    {"vapour_pressure", "vapour_pressure_kPa, vapour_pressure_hPa or vapour_pressure_mbar"},
    {"vapor_pressure", "vapor_pressure_kPa, vapor_pressure_hPa or vapor_pressure_mbar"},
    {"relative_humidity", "relative_humidity_pct"},
    {"temperature", "temperature_C, temperature_F or temperature_K"},
    {"tmin", "tmin_C, tmin_F or tmin_K"},
    {"tmax", "tmax_C, tmax_F or tmax_K"},
    {"wind", "wind_m_s, wind_km_h, wind_mph or wind_kn"},
};

// The caller must pass the name already lowercased; only the table's side is lowercased here. The
// pointer leads into the constant table and stays valid for the whole run.
const StationUnit* UnitNamed(std::string_view lowerName)
{
    for (const StationUnit& unit : kUnits)
        if (AsciiLower(unit.name) == lowerName)
            return &unit;
    return nullptr;
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

} // namespace

std::span<const StationUnit> StationUnits()
{
    return kUnits;
}

// These are the units that the factors in kUnits lead to, so a change here needs the matching
// change there.
std::string_view DataFileUnit(StationQuantity quantity)
{
    switch (quantity) {
    case Q::Date:
        return "";
    case Q::Precipitation:
        return "cm";
    case Q::Radiation:
        return "langley";
    case Q::VapourPressure:
        return "mbar";
    case Q::RelativeHumidity:
        return "%";
    case Q::Temperature:
    case Q::TemperatureMin:
    case Q::TemperatureMax:
        return "degrees C";
    case Q::Wind:
        return "m/s";
    }
    return "";
}

std::string_view QuantityText(StationQuantity quantity)
{
    switch (quantity) {
    case Q::Date:
        return "date";
    case Q::Precipitation:
        return "precipitation";
    case Q::Radiation:
        return "solar radiation";
    case Q::VapourPressure:
        return "vapour pressure";
    case Q::RelativeHumidity:
        return "relative humidity";
    case Q::Temperature:
        return "mean temperature";
    case Q::TemperatureMin:
        return "minimum temperature";
    case Q::TemperatureMax:
        return "maximum temperature";
    case Q::Wind:
        return "wind speed";
    }
    return "";
}

// Returns null when no column of that quantity is read, which includes one that was present but
// ignored. The pointer leads into used and ends with any change that moves its elements.
const StationColumn* StationColumns::Find(StationQuantity quantity) const
{
    const auto found =
        std::ranges::find(used, quantity, [](const StationColumn& c) { return c.unit.quantity; });
    return found == used.end() ? nullptr : &*found;
}

// Works in three steps: sort the names, check that nothing needed is missing, then choose what is
// read. The checks look at every recognised column, before any is dropped as needless.
std::expected<StationColumns, Error> FindStationColumns(std::span<const std::string> header)
{
    // Only the header's names are known here, so the error carries an empty first member and 0 in
    // place of a location.
    const auto refuse = [](const std::string& problem) { return std::unexpected(Error{{}, 0, problem}); };
    StationColumns found;
    std::vector<StationColumn> all;
    // The column's index is kept with its name because ignored columns are found at two places
    // below and are put back into header order at the end.
    std::vector<std::pair<std::size_t, std::string>> ignored;
    for (std::size_t c = 0; c < header.size(); ++c) {
        const std::string name(TrimBlanks(header[c]));
        const std::string lower = AsciiLower(name);
        // Only the bare word is refused: "Wind" stops the import, while "wind_gust" matches
        // neither a stem nor a unit and is merely ignored.
        for (const Stem& stem : kStems)
            if (lower == stem.name)
                return refuse("column " + Quoted(name) + " names no unit: call it " +
                              std::string(stem.choices));
        const StationUnit* unit = UnitNamed(lower);
        if (!unit) {
            // A column without a name is reported by its position counted from 1, so index 3
            // becomes "(column 4)".
            ignored.emplace_back(c, name.empty() ? "(column " + std::to_string(c + 1) + ")" : name);
            continue;
        }
        // Duplicates are judged by quantity and not by name, so temperature_C beside temperature_F
        // is refused, and so are the two spellings of vapour pressure. Unrecognised columns may
        // repeat.
        for (const StationColumn& earlier : all)
            if (earlier.unit.quantity == unit->quantity)
                return refuse("columns " + Quoted(earlier.name) + " and " + Quoted(name) + " both hold the " +
                              std::string(QuantityText(unit->quantity)) + "; keep one");
        all.push_back({name, static_cast<int>(c), *unit});
    }
    const auto has = [&](Q quantity) {
        return std::ranges::any_of(all, [&](const StationColumn& c) { return c.unit.quantity == quantity; });
    };
    const auto missing = [&](std::string_view what, std::string_view names) {
        return refuse("the header names no " + std::string(what) +
                      " column (understood: " + std::string(names) + ", case ignored)");
    };
    // The order of these checks decides which message appears when several columns are missing.
    if (!has(Q::Date))
        return missing("date", "date");
    if (!has(Q::Precipitation))
        return missing("precipitation", kStems[0].choices);
    if (!has(Q::Radiation))
        return missing("radiation", kStems[1].choices);
    // One extreme alone is of no use beside a mean (it gives no range), and
    // without one it gives no mean.
    const bool loneExtreme = has(Q::TemperatureMin) != has(Q::TemperatureMax);
    if (loneExtreme && !has(Q::Temperature))
        return refuse(std::string(has(Q::TemperatureMin) ? "a minimum temperature without a maximum"
                                                         : "a maximum temperature without a minimum") +
                      ": both are needed, for their mean (tmin_C and tmax_C, or in F or K)");
    const bool range = has(Q::TemperatureMin) && has(Q::TemperatureMax);
    // The extremes can stand in for the mean only as a pair.
    if (!has(Q::Temperature) && !range)
        return missing("temperature",
                       "temperature_C, temperature_F or temperature_K, or tmin_ and tmax_ in C, F or K");
    if (!has(Q::VapourPressure) && !has(Q::RelativeHumidity))
        return missing("humidity", "vapour_pressure_kPa, _hPa or _mbar, vapor_pressure_..., or "
                                   "relative_humidity_pct");
    if (!has(Q::Wind))
        return missing("wind", kStems[8].choices);

    // What is read: the vapour pressure before the relative humidity; the
    // mean temperature before the two extremes' mean. The extremes are read
    // beside a mean all the same: they give the day's temperature range (and
    // turn a relative humidity into a vapour pressure the FAO-56 way).
    for (StationColumn& column : all) {
        // has() goes on reading all while this loop moves columns out of it. A default move may
        // empty a column's name but leaves its quantity, an enum, as it was.
        const Q quantity = column.unit.quantity;
        // With vapour_pressure_kPa, relative_humidity_pct, temperature_C and tmin_C in the header,
        // the humidity and the minimum are ignored. With tmax_C as well, both extremes are kept.
        const bool needless =
            (quantity == Q::RelativeHumidity && has(Q::VapourPressure)) ||
            (loneExtreme && (quantity == Q::TemperatureMin || quantity == Q::TemperatureMax));
        if (needless)
            ignored.emplace_back(static_cast<std::size_t>(column.index), column.name);
        else
            found.used.push_back(std::move(column));
    }
    // Pairs compare by index first, and each index occurs once, so this is the order of the
    // header. The columns in used have that order already, since all was filled from left to
    // right.
    std::ranges::sort(ignored);
    for (auto& [index, name] : ignored)
        found.ignored.push_back(std::move(name));
    return found;
}

} // namespace quilvan
