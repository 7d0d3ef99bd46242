/*
 * Makes up daily weather from a seed and prints it as a delimited table. StationTableText calls
 * StationRecords, which runs through the days in order, carrying the generator, yesterday's wet or
 * dry state and a temperature anomaly from one day to the next. Each day is rounded to whole
 * tenths, percent or centimetres before any printing, so metric and imperial tables of one seed
 * describe the same rounded weather. Since the random draws form one sequence, adding, removing or
 * reordering a draw changes the weather that follows.
 */
#include "station_table_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace quilvan::station_fixture {

namespace {

using std::chrono::sys_days;

constexpr double kPi = 3.14159265358979323846;

// splitmix64: a few lines, the same numbers everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    // The shift leaves 53 bits, as many as a double holds exactly, so the largest result is 1 -
    // 2^-53 and never rounds up to 1.
    double Uniform() // [0, 1)
    {
        m_state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * 0x1.0p-53;
    }
    double Normal() // Box-Muller, one of the pair
    {
        // Turns [0, 1) into (0, 1], which keeps the logarithm finite. This draw is a statement of
        // its own so that it comes before the one for the angle.
        const double u = 1.0 - Uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2 * kPi * Uniform());
    }

private:
    std::uint64_t m_state;
};

// Halves round away from zero and negatives round by size: 12.34 gives 123, -0.26 gives -3.
int Tenths(double value)
{
    return static_cast<int>(std::lround(value * 10));
}

// A number as the service prints it, with the table's decimal mark.
std::string Number(double value, int decimals, bool decimalComma)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string out = text;
    // A small negative can round to zero and keep its sign: -17.8 degrees C is -0.04 F, printed as
    // "-0.0" and returned as "0.0". This must precede the decimal comma, as the comparisons expect
    // a point.
    if (out == "-0" || out == "-0.0" || out == "-0.00")
        out.erase(0, 1);
    if (decimalComma)
        std::ranges::replace(out, '.', ',');
    return out;
}

std::string Date(std::chrono::year_month_day date, bool iso)
{
    char text[16];
    const int y = static_cast<int>(date.year());
    const unsigned m = static_cast<unsigned>(date.month());
    const unsigned d = static_cast<unsigned>(date.day());
    if (iso)
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", y, m, d);
    else
        std::snprintf(text, sizeof text, "%02u.%02u.%04d", d, m, y);
    return text;
}

// Saturation vapour pressure in mbar (Tetens, as FAO-56 gives it).
double Saturation(double celsius)
{
    return 6.108 * std::exp(17.27 * celsius / (celsius + 237.3));
}

} // namespace

std::vector<StationRecord> StationRecords(const StationTableLayout& layout)
{
    Random random(layout.seed);
    std::vector<StationRecord> records;
    const sys_days first{std::chrono::year(layout.firstYear) / 1 / 1};
    // Exclusive end: 1981 with 40 years stops before January 1, 2021, which makes 14610 days with
    // the leap days.
    const sys_days end{std::chrono::year(layout.firstYear + layout.years) / 1 / 1};
    bool wet = false;
    double anomaly = 0;
    for (sys_days day = first; day < end; day += std::chrono::days(1)) {
        const std::chrono::year_month_day date{day};
        const sys_days newYear{date.year() / 1 / 1};
        // The sine crosses zero upwards 105 days after January 1, in mid-April, so it peaks in
        // mid-July and is lowest in mid-January.
        const double season = 2 * kPi * ((day - newYear).count() - 105.0) / 365.25;
        // The right side still reads yesterday's state, so wet days cluster: rain follows rain
        // with chance 0.62 and a dry day with 0.31, which makes about 45% of days wet in the long
        // run.
        wet = random.Uniform() < (wet ? 0.62 : 0.31);
        // Keeps 0.7 of yesterday's departure, so warm and cold spells last several days; the
        // spread settles near 3.1 degrees.
        anomaly = 0.7 * anomaly + 2.2 * random.Normal();
        const double mean = 9.0 + 8.5 * std::sin(season) + anomaly + (wet ? -0.8 : 0.6);
        // The floor of 1 degree keeps the maximum above the minimum even after both are rounded.
        const double range =
            std::max(1.0, 8.0 + 3.0 * std::sin(season) + (wet ? -3.0 : 1.0) + random.Normal());
        StationRecord record;
        record.date = date;
        record.tmeanTenths = Tenths(mean);
        record.tmaxTenths = Tenths(mean + range / 2);
        record.tminTenths = Tenths(mean - range / 2);
        // Exponential amounts, from 0.1 mm on a wet day up to a cap of 120 mm; a draw of 0.5 gives
        // 2.9 + 0.1 = 3.0 mm. A dry day takes no draw here.
        record.precipitationTenths =
            wet ? std::min(1200, 1 + Tenths(-4.2 * std::log(1.0 - random.Uniform()))) : 0;
        const double clearSky = 16.5 + 13.0 * std::sin(season);
        // Share of the clear-sky radiation that arrives: 0.25 to 0.5 on wet days, 0.55 to 0.95 on
        // dry ones.
        const double cloud = wet ? 0.25 + 0.25 * random.Uniform() : 0.55 + 0.4 * random.Uniform();
        record.radiationTenths = std::max(1, Tenths(clearSky * cloud));
        record.humidityPercent = std::clamp(
            static_cast<int>(std::lround(78 - 9 * std::sin(season) + (wet ? 12 : -4) + 6 * random.Normal())),
            30, 100);
        record.windTenths = std::min(250, Tenths(1.2 - 2.8 * std::log(1.0 - random.Uniform())));
        // Follows from the day's unrounded mean alone, with no build-up or melt: -4.5 degrees
        // gives 13 cm, the fraction cut off.
        record.snowDepthCm = mean < -1 ? static_cast<int>(-mean * 3) : 0;
        records.push_back(record);
    }
    // Left-out days are removed only after all days are drawn, so a gap leaves the weather of the
    // remaining days unchanged.
    std::erase_if(records, [&](const StationRecord& r) {
        return std::ranges::find(layout.leftOut, r.date) != layout.leftOut.end();
    });
    return records;
}

std::string StationTableText(const StationTableLayout& layout)
{
    const std::string end = layout.crLf ? "\r\n" : "\n";
    const bool comma = layout.decimalComma;
    const char d = layout.delimiter;
    const bool metric = layout.units == UnitFamily::Metric;
    std::string text = "# Station 04711 Lindenhof, 52.10 N 8.20 E, 61 m above sea level" + end +
                       "# Daily values; wind measured at 10 m; times in UTC" + end +
                       "# Made-up data for tests, free to use" + end;
    // The names must stay in the order of the cells built for the same unit family below; nothing
    // else ties a value to its column.
    const std::vector<std::string> header = metric ? std::vector<std::string>{"station_id",
                                                                              "date",
                                                                              "quality_flag",
                                                                              "TMAX_C",
                                                                              "TMIN_C",
                                                                              "temperature_C",
                                                                              "precipitation_mm",
                                                                              "radiation_MJ_m2",
                                                                              "relative_humidity_pct",
                                                                              "wind_m_s",
                                                                              "snow_depth_cm"}
                                                   : std::vector<std::string>{"station",
                                                                              "date",
                                                                              "precipitation_in",
                                                                              "tmax_F",
                                                                              "tmin_F",
                                                                              "radiation_langley",
                                                                              "vapor_pressure_mbar",
                                                                              "wind_mph",
                                                                              "wind_direction_deg"};
    for (std::size_t k = 0; k < header.size(); ++k)
        text += (k ? std::string(1, d) : "") + header[k];
    text += end;
    // Advances once per written imperial row, not per calendar day: 17 leads to 132, then 217. A
    // gap therefore shifts the directions after it, unlike the other values.
    unsigned direction = 17;
    for (const StationRecord& r : StationRecords(layout)) {
        const std::string date = Date(r.date, layout.isoDates);
        std::vector<std::string> cells;
        if (metric) {
            cells = {"04711",
                     date,
                     "3",
                     Number(r.tmaxTenths / 10.0, 1, comma),
                     Number(r.tminTenths / 10.0, 1, comma),
                     Number(r.tmeanTenths / 10.0, 1, comma),
                     Number(r.precipitationTenths / 10.0, 1, comma),
                     Number(r.radiationTenths / 10.0, 1, comma),
                     std::to_string(r.humidityPercent),
                     Number(r.windTenths / 10.0, 1, comma),
                     std::to_string(r.snowDepthCm)};
        } else {
            // Relative humidity times the average of the saturation pressures at the two extremes:
            // 70% with 20 and 10 degrees gives 0.7 * (23.4 + 12.3) / 2, about 12.5 mbar.
            const double vapour = r.humidityPercent / 100.0 *
                                  (Saturation(r.tmaxTenths / 10.0) + Saturation(r.tminTenths / 10.0)) / 2;
            direction = (direction * 7 + 13) % 360;
            // 254 tenths of a millimetre are one inch, so a wet day of 0.1 mm prints as 0.00. A
            // langley is 0.04184 MJ/m2 and a mile per hour 0.44704 m/s.
            cells = {"USW00004711",
                     date,
                     Number(r.precipitationTenths / 254.0, 2, comma),
                     Number(r.tmaxTenths / 10.0 * 1.8 + 32, 1, comma),
                     Number(r.tminTenths / 10.0 * 1.8 + 32, 1, comma),
                     Number(r.radiationTenths / 10.0 / 0.04184, 0, comma),
                     Number(vapour, 1, comma),
                     Number(r.windTenths / 10.0 / 0.44704, 1, comma),
                     std::to_string(direction)};
        }
        for (std::size_t k = 0; k < cells.size(); ++k) {
            // With a comma as both decimal mark and delimiter, 12,3 would split into two cells, so
            // it is quoted; cells without a comma stay bare.
            const bool quote = comma && d == ',' && cells[k].find(',') != std::string::npos;
            text += (k ? std::string(1, d) : "") + (quote ? "\"" + cells[k] + "\"" : cells[k]);
        }
        text += end;
    }
    return text;
}

} // namespace quilvan::station_fixture
