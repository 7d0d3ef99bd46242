#include "legacy_writer.h"

#include "common/leading_number.h"
#include "common/number_format.h"
#include "data/data_file.h"

#include <initializer_list>

namespace quilvan::legacy {
namespace {

constexpr double Same(double value)
{
    return value;
}

// Inverses of the converter's factors, the factors taken exactly as it uses
// them (0.2778 for km/hour, not 1 / 3.6).
constexpr double CmToInch(double cm)
{
    return cm / 2.54;
}
constexpr double LangleyToKjPerM2(double langley)
{
    return langley * 41.84;
}
constexpr double MillibarToPascal(double millibar)
{
    return millibar * 100.0;
}
constexpr double CelsiusToFarenheit(double celsius)
{
    return celsius * 9.0 / 5.0 + 32.0;
}
constexpr double MetrePerSecondToKmPerHour(double speed)
{
    return speed / 0.2778;
}

// One unit of the last decimal in the legacy unit, brought back by the
// factor, must stay well inside the 0.01 of the data file's last decimal:
// 0.001 inch is 0.0025 cm, 0.1 kJ/m2 0.0024 ly, 1 Pa 0.01 mb (exact, since
// the millibars have two decimals), 0.01 F 0.0056 C, 0.01 km/hour
// 0.0028 m/s; rounding to the nearest leaves half of that.
constexpr std::array<std::string_view, 12> kMonthWords = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::array<std::string_view, 12> kDayLabelMonths = {
    "Jan:", "Feb:", "Mar:", "Apr:", "May:", "Jun:", "Jul:", "Aug:", "Sep:", "Oct:", "Nov:", "Dec:"};

constexpr int kSoilWaterWidth = 4;
constexpr int kPotentialWidth = 6;
constexpr int kBareParameterWidth = 9;
constexpr int kWeatherWidth = 6;
constexpr int kWeatherLabelWidth = 12;

std::string PadLeft(std::string_view text, int width)
{
    const int length = static_cast<int>(text.size());
    return std::string(length < width ? static_cast<std::size_t>(width - length) : 0, ' ') +
           std::string(text);
}

// A value of the data set as a legacy number: its plain text. The legacy
// layout has numbers only, and the converter reads a word such as "N/A" as
// 0, so a slot that holds no number is written as 0.
std::string LegacyNumber(std::string_view text)
{
    return ParseDecimalText(text) ? PlainNumberText(text) : "0";
}

// A number in a fixed field of width characters, right-aligned: the data
// set's own text (three decimals) where it fits, else without its zero
// before the point (".343"), else its plain text, again without that zero
// if need be.
std::expected<std::string, std::string> FixedNumber(std::string_view text, int width)
{
    const auto withoutLeadingZero = [](std::string number) {
        if (number.starts_with("0."))
            number.erase(0, 1);
        else if (number.starts_with("-0."))
            number.erase(1, 1);
        return number;
    };
    const std::string own = ParseDecimalText(text) ? std::string(text) : "0";
    const std::string plain = LegacyNumber(text);
    for (const std::string& number : {own, withoutLeadingZero(own), plain, withoutLeadingZero(plain)})
        if (static_cast<int>(number.size()) <= width)
            return PadLeft(number, width);
    return std::unexpected("\"" + std::string(text) + "\" does not fit a field of " + std::to_string(width) +
                           " characters");
}

int WholeNumber(std::string_view text)
{
    return ToWholeCount(LeadingNumber(text)).value;
}

class LegacyWriter {
public:
    explicit LegacyWriter(LineEnds lineEnds) : m_end(lineEnds == LineEnds::CrLf ? "\r\n" : "\n") {}
    void Line(std::string_view text)
    {
        m_bytes += text;
        m_bytes += m_end;
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string_view m_end;
    std::string m_bytes;
};

// A text item of the CR LF layout runs to the next comma unless it is
// quoted, and the titles hold commas, so every title is quoted there.
std::expected<std::string, std::string> TitleLine(std::string_view title, LineEnds lineEnds)
{
    if (lineEnds == LineEnds::Bare)
        return std::string(title);
    if (title.find('"') != std::string_view::npos)
        return std::unexpected("the title \"" + std::string(title) + "\" holds a double quote");
    return "\"" + std::string(title) + "\"";
}

std::string JoinNumbers(std::initializer_list<std::string_view> texts)
{
    std::string line;
    for (const std::string_view text : texts) {
        if (!line.empty())
            line += ' ';
        line += LegacyNumber(text);
    }
    return line;
}

std::expected<void, std::string> WriteLayer(LegacyWriter& out, const InputDataSet& dataSet, int layer,
                                            LineEnds lineEnds)
{
    const std::size_t i = static_cast<std::size_t>(layer);
    const auto title = TitleLine(dataSet.LayerTitle[i], lineEnds);
    if (!title)
        return std::unexpected(title.error());
    out.Line(*title);

    const int n = WholeNumber(dataSet.SwpValueCount);
    if (n < 0 || n > kSoilWaterSlots)
        return std::unexpected("the soil water value count \"" + dataSet.SwpValueCount + "\" is not 0 to 9");
    // The data file's layer extra line is text; the legacy layout has five
    // numbers in its place, whose meaning the data set does not carry.
    constexpr std::string_view kExtra = "0";
    if (lineEnds == LineEnds::CrLf) {
        out.Line(JoinNumbers({dataSet.SwpValueCount, dataSet.ConductivityIncrements, dataSet.Porosity[i],
                              dataSet.SatConductivity[i], dataSet.ResidualWater}));
        out.Line(JoinNumbers({kExtra, kExtra, kExtra, kExtra, kExtra}));
        out.Line(LegacyNumber(dataSet.UnsatConductivityExponent));
    } else {
        // Ten fields of 9 characters back to back, the exponent after them.
        std::string line;
        for (const std::string_view text :
             {std::string_view(dataSet.SwpValueCount), std::string_view(dataSet.ConductivityIncrements),
              std::string_view(dataSet.Porosity[i]), std::string_view(dataSet.SatConductivity[i]),
              std::string_view(dataSet.ResidualWater), kExtra, kExtra, kExtra, kExtra, kExtra}) {
            const auto field = FixedNumber(text, kBareParameterWidth);
            if (!field)
                return std::unexpected(field.error());
            line += *field;
        }
        out.Line(line + " " + LegacyNumber(dataSet.UnsatConductivityExponent));
    }

    // Both retention lines end right after their last field: the bare layout
    // reads exactly one character after it.
    for (const auto* table : {&dataSet.SoilWater, &dataSet.SoilWaterPotential}) {
        const int width = table == &dataSet.SoilWater ? kSoilWaterWidth : kPotentialWidth;
        std::string line;
        for (int j = 0; j < n; ++j) {
            const auto field = FixedNumber((*table)[static_cast<std::size_t>(j)][i], width);
            if (!field)
                return std::unexpected(field.error());
            line += *field;
        }
        out.Line(line);
    }
    return {};
}

std::expected<void, std::string> WriteMiscBlock(LegacyWriter& out, const InputDataSet& dataSet,
                                                LineEnds lineEnds)
{
    if (!ParseDecimalText(dataSet.MiscBlockCount) || WholeNumber(dataSet.MiscBlockCount) == 0)
        return std::unexpected("the misc count \"" + dataSet.MiscBlockCount + "\" is no number other than 0");
    out.Line(PlainNumberText(dataSet.MiscBlockCount));
    const auto title = TitleLine(dataSet.MiscBlockTitle, lineEnds);
    if (!title)
        return std::unexpected(title.error());
    out.Line(*title);

    const InputDataSet& d = dataSet;
    out.Line(JoinNumbers({d.LayerThickness[0], d.LayerThickness[1], d.LayerThickness[2], d.LayerThickness[3],
                          d.LayerThickness[4]}));
    out.Line(JoinNumbers(
        {d.InitialWater[0], d.InitialWater[1], d.InitialWater[2], d.InitialWater[3], d.InitialWater[4]}));
    out.Line(JoinNumbers({d.FieldCapacity[0], d.FieldCapacity[1], d.FieldCapacity[2], d.FieldCapacity[3],
                          d.FieldCapacity[4]}));
    out.Line(JoinNumbers({d.AirPressure, d.AirSpecificHeat, d.LeafLength, d.HiddenCanopyValue}));
    out.Line(JoinNumbers({d.RootArea[0], d.RootArea[1]}));
    out.Line(JoinNumbers({d.RootPercent[0], d.RootPercent[1]}));
    out.Line(JoinNumbers({d.SoilNetEnergyFlux, d.SoilNetFluxVariation}));
    out.Line(JoinNumbers({d.HiddenVegetationValue1, d.HiddenVegetationValue2, d.HiddenVegetationValue3,
                          d.InterceptionMin, d.InterceptionMax, d.MinLeafAreaIndex, d.MaxLeafAreaIndex}));
    out.Line(JoinNumbers({d.LeafOutStart, d.LeafOutEnd, d.LeafFallStart, d.LeafFallEnd}));
    out.Line(JoinNumbers({d.MinStomatalResSummer, d.MinStomatalResWinter, d.ConvLatentRatioSummer,
                          d.ConvLatentRatioWinter, d.AlbedoSummer, d.AlbedoWinter}));
    out.Line(JoinNumbers({d.PotentialAtMaxResSummer, d.PotentialAtMaxResWinter, d.MaxStomatalResSummer,
                          d.MaxStomatalResWinter, d.RxuCurveSummer, d.RxuCurveWinter, d.LitterResistance}));
    return {};
}

// One weather value in the legacy unit. A fixed field holds at most
// kWeatherWidth characters and gives up decimals to fit; the rest of a line
// holds any length.
std::expected<std::string, std::string> WeatherValue(double value, const WeatherColumn& column, bool fixed)
{
    const double legacy = column.toLegacyUnit(value);
    for (int decimals = column.decimals; decimals >= 0; --decimals) {
        const std::string text = FormatFixed(legacy, decimals);
        if (!fixed || static_cast<int>(text.size()) <= kWeatherWidth)
            return PadLeft(text, kWeatherWidth);
    }
    return std::unexpected("the value " + FormatFixed(value, 2) + " does not fit a field of 6 characters");
}

struct Month {
    int calendarMonth = 0; // 1..12
    int days = 0;
    std::size_t firstRow = 0; // its first day in ClimateTable
};

// One block: its month-length line and the five tables of its days.
std::expected<void, std::string> WriteWeatherBlock(LegacyWriter& out, const WeatherBlock& block,
                                                   const LegacyFormat& format)
{
    const std::vector<std::string> lengths = SplitValueItems(block.monthLengthLine);
    if (lengths.size() < 13)
        return std::unexpected("the month-length line \"" + block.monthLengthLine +
                               "\" holds fewer than 13 numbers");
    std::array<int, 12> daysInMonth{};
    std::string header;
    for (std::size_t m = 0; m < 12; ++m) {
        daysInMonth[m] = WholeNumber(lengths[m]);
        // The three lines of a month hold 23 to 31 days.
        if (daysInMonth[m] < 23 || daysInMonth[m] > 31)
            return std::unexpected("the month length \"" + lengths[m] + "\" is not 23 to 31");
        header += std::to_string(daysInMonth[m]) + " ";
    }
    const int startMonth = WholeNumber(lengths[12]);
    if (startMonth < 1 || startMonth > 12)
        return std::unexpected("the start month \"" + lengths[12] + "\" is not 1 to 12");
    out.Line(header + std::to_string(startMonth));

    // The months in file order, from the start month, and the day rows of each.
    std::array<Month, 12> months{};
    std::size_t row = 0;
    for (int i = 0; i < 12; ++i) {
        Month& month = months[static_cast<std::size_t>(i)];
        month.calendarMonth = (i + startMonth - 1) % 12 + 1;
        month.days = daysInMonth[static_cast<std::size_t>(month.calendarMonth - 1)];
        month.firstRow = row;
        row += static_cast<std::size_t>(month.days);
    }
    if (row != block.dayRows.size())
        return std::unexpected("the climate block \"" + block.title + "\" holds " +
                               std::to_string(block.dayRows.size()) + " day lines; the month lengths need " +
                               std::to_string(row));
    for (const Month& month : months) {
        for (int day = 1; day <= month.days; ++day) {
            const ClimateRow& cells = block.dayRows[month.firstRow + static_cast<std::size_t>(day - 1)];
            const std::string label =
                std::string(kDayLabelMonths[static_cast<std::size_t>(month.calendarMonth - 1)]) +
                std::to_string(day);
            if (cells[0] != label)
                return std::unexpected("the day line \"" + cells[0] + "\" stands where " + label +
                                       " belongs");
            for (std::size_t c = 1; c < cells.size(); ++c)
                if (!ParseDecimalText(cells[c]))
                    return std::unexpected("day " + label + " holds \"" + cells[c] + "\", no number");
        }
    }

    // Five tables, each three lines a month: days 1..10 in fixed fields and
    // day 11 as the rest of the line; days 12..21 and 22; days 23 to the
    // month's last but one, and its last day.
    for (std::size_t quantity = 0; quantity < format.weather.size(); ++quantity) {
        const WeatherColumn& column = format.weather[quantity];
        for (const Month& month : months) {
            const std::array<std::array<int, 2>, 3> lines = {{{1, 11}, {12, 22}, {23, month.days}}};
            for (std::size_t l = 0; l < lines.size(); ++l) {
                std::string line =
                    std::string(column.label) + " " +
                    std::string(kMonthWords[static_cast<std::size_t>(month.calendarMonth - 1)]) + " " +
                    std::to_string(l + 1);
                line.resize(kWeatherLabelWidth, ' ');
                const auto [first, last] = lines[l];
                for (int day = first; day <= last; ++day) {
                    const ClimateRow& cells =
                        block.dayRows[month.firstRow + static_cast<std::size_t>(day - 1)];
                    const auto field = WeatherValue(LeadingNumber(cells[quantity + 1]), column, day < last);
                    if (!field)
                        return std::unexpected(field.error());
                    line += *field;
                }
                out.Line(line);
            }
        }
    }
    return {};
}

std::expected<void, std::string> WriteWeather(LegacyWriter& out, std::span<const WeatherBlock> blocks,
                                              const LegacyFormat& format)
{
    if (blocks.empty())
        return std::unexpected("there is no climate block to write");
    // The count is read as such only while it has fewer than 3 characters.
    if (blocks.size() > 99)
        return std::unexpected("more than 99 climate blocks");
    if (blocks.size() == 1 && format.lineEnds == LineEnds::Bare) {
        // The title alone stands for the one block that follows; a line
        // shorter than 3 characters would be read as a block count.
        if (blocks[0].title.size() < 3)
            out.Line("1");
        out.Line(blocks[0].title);
        return WriteWeatherBlock(out, blocks[0], format);
    }
    // A block count before the titles: a first weather item shorter than 3
    // characters is read as the count of the titled blocks that follow.
    out.Line(std::to_string(blocks.size()));
    for (const WeatherBlock& block : blocks) {
        const auto title = TitleLine(block.title, format.lineEnds);
        if (!title)
            return std::unexpected(title.error());
        out.Line(*title);
        if (const auto written = WriteWeatherBlock(out, block, format); !written)
            return written;
    }
    return {};
}

} // namespace

const LegacyFormat kOtherUnitsCrLf = {LineEnds::CrLf,
                                      {{{"PREC", CmToInch, 3},
                                        {"SOLR", LangleyToKjPerM2, 1},
                                        {"VAPR", MillibarToPascal, 0},
                                        {"TAIR", CelsiusToFarenheit, 2},
                                        {"WIND", MetrePerSecondToKmPerHour, 2}}}};
const LegacyFormat kDefaultUnitsBare = {
    LineEnds::Bare,
    {{{"PREC", Same, 2}, {"SOLR", Same, 2}, {"VAPR", Same, 2}, {"TAIR", Same, 2}, {"WIND", Same, 2}}}};
const LegacyFormat kDefaultUnitsCrLf = {LineEnds::CrLf, kDefaultUnitsBare.weather};

std::expected<WeatherBlock, std::string> FirstWeatherBlock(const InputDataSet& dataSet, int climateLines)
{
    if (climateLines < 2)
        return std::unexpected("the climate section has no title and month-length line");
    WeatherBlock block{dataSet.ClimateLines[0], dataSet.ClimateLines[1], {}};
    for (int line = 2; line < climateLines; ++line)
        block.dayRows.push_back(dataSet.ClimateTable[static_cast<std::size_t>(line - 2)]);
    return block;
}

std::expected<std::string, std::string>
LegacyFile(const InputDataSet& dataSet, std::span<const WeatherBlock> blocks, const LegacyFormat& format)
{
    LegacyWriter out(format.lineEnds);
    out.Line(JoinNumbers({dataSet.Aspect, dataSet.Slope, dataSet.Latitude}));
    const int layers = LayerBlockCount(dataSet);
    out.Line(std::to_string(layers));
    for (int layer = 0; layer < layers; ++layer)
        if (const auto written = WriteLayer(out, dataSet, layer, format.lineEnds); !written)
            return std::unexpected(written.error());
    if (const auto written = WriteMiscBlock(out, dataSet, format.lineEnds); !written)
        return std::unexpected(written.error());
    if (const auto written = WriteWeather(out, blocks, format); !written)
        return std::unexpected(written.error());
    return out.Bytes();
}

} // namespace quilvan::legacy
