/*
 * Turns the daily values of a station table into climate blocks of formatted text and puts such
 * blocks into an input data set. StationClimateBlocks builds one title, month-length line and set
 * of day rows for each run of days in the same year. ApplyClimateBlocks then stores the first
 * block in the fixed climate arrays and the others in a list. The monthly temperature range takes
 * a separate path into the model section, where the stored value and the note about it are built
 * from the same text.
 */
#include "station/station_climate.h"

#include "common/number_format.h"
#include "data/model_keys.h"
#include "weather/generated_climate.h"
#include "weather/weather_generator.h"

#include <array>

namespace quilvan {

namespace {

constexpr std::array<const char*, 12> kMonthLabels = {
    "Jan:", "Feb:", "Mar:", "Apr:", "May:", "Jun:", "Jul:", "Aug:", "Sep:", "Oct:", "Nov:", "Dec:"};

// The fields follow the order of the data file's columns. The date must have a month from 1 to 12,
// since month - 1 indexes the labels without a check.
ClimateRow DayRow(const StationDay& day)
{
    const auto month = static_cast<unsigned>(day.date.month());
    return {kMonthLabels[month - 1] + std::to_string(static_cast<unsigned>(day.date.day())),
            FormatFixed(day.precipitation, 3),
            FormatFixed(day.radiation, 3),
            FormatFixed(day.vapourPressure, 3),
            FormatFixed(day.temperature, 3),
            FormatFixed(day.wind, 3)};
}

} // namespace

std::string StationClimateTitle(int year, std::string_view stationName)
{
    return std::to_string(year) + " daily weather of the station table " + std::string(stationName);
}

std::vector<ClimateBlockRows> StationClimateBlocks(const StationTable& table, std::string_view stationName)
{
    std::vector<ClimateBlockRows> blocks;
    int year = 0;
    for (const StationDay& day : table.days) {
        const int dayYear = static_cast<int>(day.date.year());
        // A block starts wherever the year differs from that of the day before, so the days of a
        // year must stand together; a year that came back later would get a second block. The
        // empty test covers the first day, when year holds no real year yet.
        if (blocks.empty() || dayYear != year) {
            year = dayYear;
            blocks.push_back(
                {StationClimateTitle(year, stationName), MonthLengthLine(MonthLengths(year), 1), {}});
            // Room for a leap year, so that adding the rows of one year does not reallocate.
            blocks.back().days.reserve(366);
        }
        blocks.back().days.push_back(DayRow(day));
    }
    return blocks;
}

std::expected<StationClimate, Error> ApplyClimateBlocks(InputDataSet& dataSet,
                                                        std::span<const ClimateBlockRows> blocks)
{
    if (blocks.empty())
        return std::unexpected(Error{{}, 0, "no climate block to write"});
    if (blocks.size() > static_cast<std::size_t>(kMaxClimateBlocks))
        return std::unexpected(Error{{},
                                     0,
                                     "the table holds " + std::to_string(blocks.size()) +
                                         " years; a data file holds at most " +
                                         std::to_string(kMaxClimateBlocks)});
    const ClimateBlockRows& first = blocks.front();
    // Only block 1 goes into the fixed ClimateTable, so its size is checked before the loop below
    // indexes by day. All refusals come before the first change to dataSet.
    if (first.days.size() > static_cast<std::size_t>(kClimateTableRows))
        return std::unexpected(Error{{}, 0, "climate block 1 holds more days than a year has"});
    StationClimate climate;
    climate.firstBlockRows = first.days;
    climate.climateLineCount = kClimateHeadLines + static_cast<int>(first.days.size());
    // Both arrays are emptied first, or a shorter block would leave the last days of a longer one
    // behind it.
    dataSet.ClimateLines.fill({});
    dataSet.ClimateTable.fill({});
    dataSet.ClimateLines[0] = first.title;
    dataSet.ClimateLines[1] = first.monthLengths;
    const auto lines = DayLinesOfRows(first.days);
    // Each day is stored twice, as a finished line and as separate fields, and the line sits
    // kClimateHeadLines further on than the row.
    for (std::size_t k = 0; k < first.days.size(); ++k) {
        dataSet.ClimateLines[kClimateHeadLines + k] = lines[k];
        dataSet.ClimateTable[k] = first.days[k];
    }
    dataSet.FurtherClimateBlocks.clear();
    for (std::size_t b = 1; b < blocks.size(); ++b)
        dataSet.FurtherClimateBlocks.push_back(
            {blocks[b].title, blocks[b].monthLengths, DayLinesOfRows(blocks[b].days)});
    return climate;
}

namespace {

// Joins the twelve values with single blanks, January first if the caller's array begins there.
std::string RangeText(const std::array<double, 12>& range)
{
    std::string text;
    for (const double month : range)
        text += (text.empty() ? "" : " ") + NumberText(month);
    return text;
}

} // namespace

void ApplyTemperatureRange(InputDataSet& dataSet, const std::array<double, 12>& range)
{
    SetModelKey(dataSet, ModelKeyOf(ModelKeyId::TemperatureRange).name, RangeText(range));
}

std::string TemperatureRangeNote(const std::array<double, 12>& range)
{
    return "the day's temperature range, Tmax - Tmin averaged over each calendar month, goes into the model "
           "section: " +
           std::string(ModelKeyOf(ModelKeyId::TemperatureRange).name) + " = " + RangeText(range);
}

} // namespace quilvan
