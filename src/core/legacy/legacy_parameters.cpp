/*
 * Reads the parameter blocks one after the other and rewrites them as ten-wide fields on lines
 * ending in CR LF. ConvertParameterPart handles the site values and the layer count, then calls
 * ConvertLayer once per layer and ConvertMiscBlock last, all on the same input position and output
 * string. The line-end style picks the reading method for layer heads, the misc count and the misc
 * title: free items for CrLf, raw lines and fixed columns for Bare. Soil water fields have fixed
 * widths in both styles, and there the style only decides how a line ends.
 */
#include "legacy/legacy_parameters.h"

#include "common/leading_number.h"
#include "data/input_data_set.h"
#include "legacy/legacy_format.h"
#include "legacy/try_read.h"

#include <cmath>
#include <limits>
#include <span>

namespace quilvan {

namespace {

constexpr int kFieldWidth = 10;
// This width and the two below are for reading; kFieldWidth is for writing.
constexpr std::size_t kBareLayerFieldWidth = 9;
constexpr std::size_t kSoilWaterFieldWidth = 4;
constexpr std::size_t kPotentialFieldWidth = 6;

void EndLine(std::string& out)
{
    out += "\r\n";
}

// An empty span still writes its line end, so a layer without soil water values keeps its two
// lines in the output.
void WriteFields(std::string& out, std::span<const double> values)
{
    for (const double value : values)
        AppendNumberField(out, value, kFieldWidth);
    EndLine(out);
}

void WriteWholeLine(std::string& out, int value)
{
    out += std::to_string(value);
    EndLine(out);
}

// A count taken as the integer part of a number, which must fit 16 bits.
std::expected<std::int16_t, Error> IntegerPart(const LegacyInput& input, std::size_t offset, double value,
                                               std::string_view what)
{
    // Cuts toward zero, 2.9 to 2 and -0.5 to 0, where WholeField goes through ToWholeCount.
    const double whole = std::trunc(value);
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // The cast below is defined only for values in range.
    if (!(whole >= std::numeric_limits<std::int16_t>::min() &&
          whole <= std::numeric_limits<std::int16_t>::max()))
        return std::unexpected(input.ErrorAt(offset, "expected " + std::string(what) +
                                                         " as a whole number from -32768 to 32767"));
    return static_cast<std::int16_t>(whole);
}

std::expected<std::int16_t, Error> WholeField(LegacyInput& input, std::string_view what)
{
    // Remembered before the read, which moves the position past the field.
    const std::size_t start = input.Position();
    QUILVAN_TRY(value, ReadFixedField(input, kBareLayerFieldWidth, what));
    const WholeCount count = ToWholeCount(*value);
    if (!count.inRange)
        return std::unexpected(input.ErrorAt(start, "expected " + std::string(what) +
                                                        " as a whole number from -32768 to 32767"));
    return count.value;
}

std::expected<void, Error> ReadLayerHead(LegacyInput& input, LineEndStyle style, LegacySoilLayer& layer,
                                         std::size_t& nOffset)
{
    if (style == LineEndStyle::CrLf) {
        QUILVAN_TRY(title, ReadTextItem(input, "the layer title"));
        layer.title = *title;
        // Noted before n is read, because ConvertLayer checks the limit on n only after the whole
        // head is in and still has to name this line.
        nOffset = input.Position();
        QUILVAN_TRY(n, ReadWholeNumberItem(input, "the layer's value count n"));
        QUILVAN_TRY(k, ReadWholeNumberItem(input, "the layer's conductivity increments k"));
        layer.n = *n;
        layer.k = *k;
        // The order of these pointers is the order of the values in the file.
        for (double* value : {&layer.porosity, &layer.saturatedConductivity, &layer.residualWater}) {
            QUILVAN_TRY(read, ReadNumberItem(input, "a layer parameter"));
            *value = *read;
        }
        for (double& value : layer.extra) {
            QUILVAN_TRY(read, ReadNumberItem(input, "a value of the layer's extra line"));
            value = *read;
        }
        QUILVAN_TRY(exponent, ReadNumberItem(input, "the conductivity exponent"));
        layer.exponent = *exponent;
        return {};
    }
    QUILVAN_TRY(title, ReadRawLine(input, "the layer title"));
    layer.title = *title;
    nOffset = input.Position();
    // From here ten fields of 9 characters follow one another: n, k, three parameters and five
    // extra values, 90 characters in all. No line end is skipped between them; one found there
    // would count as a character of a field.
    QUILVAN_TRY(n, WholeField(input, "the layer's value count n"));
    QUILVAN_TRY(k, WholeField(input, "the layer's conductivity increments k"));
    layer.n = *n;
    layer.k = *k;
    for (double* value : {&layer.porosity, &layer.saturatedConductivity, &layer.residualWater}) {
        QUILVAN_TRY(read, ReadFixedField(input, kBareLayerFieldWidth, "a layer parameter field"));
        *value = *read;
    }
    for (double& value : layer.extra) {
        QUILVAN_TRY(read, ReadFixedField(input, kBareLayerFieldWidth, "a field of the layer's extra values"));
        value = *read;
    }
    // The exponent has no fixed width: it is whatever remains on the line. Reading it as a raw
    // line also consumes the line end, so the soil water fields start right after it.
    QUILVAN_TRY(rest, ReadRawLine(input, "the conductivity exponent"));
    layer.exponent = LeadingNumber(*rest);
    return {};
}

// n fixed fields, then the line's end: CrLf skips the rest of the line and
// its line end, Bare reads exactly one character.
std::expected<void, Error> ReadSoilWaterLine(LegacyInput& input, LineEndStyle style, std::span<double> values,
                                             std::size_t width, std::string_view what)
{
    // The number of fields comes from the span's size: 3 values of width 4 take 12 characters. An
    // empty span reads none, and only the line's end is consumed.
    for (double& value : values) {
        QUILVAN_TRY(read, ReadFixedField(input, width, what));
        value = *read;
    }
    if (style == LineEndStyle::CrLf) {
        QUILVAN_TRY(rest, ReadCrLfLine(input, "the end of a soil water line"));
    } else {
        QUILVAN_TRY(rest, ReadChars(input, 1, "the line end after the soil water fields"));
    }
    return {};
}

std::expected<void, Error> ConvertLayer(LegacyInput& input, std::string& out, LineEndStyle style)
{
    LegacySoilLayer layer;
    std::size_t nOffset = 0;
    QUILVAN_TRY(head, ReadLayerHead(input, style, layer, nOffset));
    // Has to come before the arrays are cut to n values: they hold 51, and first() with a larger
    // count is undefined. A negative n passes and is treated as 0 below.
    if (layer.n > kMaxLegacySoilValues)
        return std::unexpected(input.ErrorAt(nOffset, "expected a value count n of at most 51, found " +
                                                          std::to_string(layer.n)));

    out += layer.title;
    EndLine(out);
    // n and k are 16-bit, which selects the overload without decimals; the doubles after them get
    // three.
    AppendNumberField(out, layer.n, kFieldWidth);
    AppendNumberField(out, layer.k, kFieldWidth);
    WriteFields(out, std::array{layer.porosity, layer.saturatedConductivity, layer.residualWater});
    WriteFields(out, layer.extra);
    WriteFields(out, std::span(&layer.exponent, 1));

    // The written n keeps its sign, while a negative one counts as no values here. Both soil water
    // lines are still read and written, so each layer gives six output lines.
    const auto used = static_cast<std::size_t>(layer.n > 0 ? layer.n : 0);
    QUILVAN_TRY(water, ReadSoilWaterLine(input, style, std::span(layer.soilWater).first(used),
                                         kSoilWaterFieldWidth, "a soil water field"));
    WriteFields(out, std::span(layer.soilWater).first(used));
    QUILVAN_TRY(potential, ReadSoilWaterLine(input, style, std::span(layer.soilWaterPotential).first(used),
                                             kPotentialFieldWidth, "a soil water potential field"));
    WriteFields(out, std::span(layer.soilWaterPotential).first(used));
    return {};
}

std::expected<void, Error> ConvertMiscBlock(LegacyInput& input, std::string& out, LineEndStyle style,
                                            ConversionProgress& progress)
{
    const std::size_t countOffset = input.Position();
    std::int16_t count = 0;
    if (style == LineEndStyle::CrLf) {
        QUILVAN_TRY(read, ReadWholeNumberItem(input, "the misc count M"));
        count = *read;
    } else {
        QUILVAN_TRY(line, ReadRawLine(input, "the misc count M"));
        // A raw line may hold more than the number; LeadingNumber is given all of it and only the
        // integer part is kept. A value such as 0.4 therefore becomes 0 and is refused below.
        QUILVAN_TRY(whole, IntegerPart(input, countOffset, LeadingNumber(*line), "the misc count M"));
        count = *whole;
    }
    // The percentage after the block divides by it.
    if (count == 0)
        return std::unexpected(input.ErrorAt(countOffset, "expected a misc count M other than 0"));
    WriteWholeLine(out, count);

    LegacyMiscBlock misc;
    if (style == LineEndStyle::CrLf) {
        QUILVAN_TRY(title, ReadTextItem(input, "the misc title"));
        misc.title = *title;
    } else {
        QUILVAN_TRY(title, ReadRawLine(input, "the misc title"));
        misc.title = *title;
    }
    out += misc.title;
    EndLine(out);
    // Number items cross line ends, so in both styles the values may be spread over the input
    // lines in any way. The output lines are cut from the filled array afterwards.
    for (double& value : misc.values) {
        QUILVAN_TRY(read, ReadNumberItem(input, "a misc value"));
        value = *read;
    }
    std::size_t first = 0;
    // The sizes add up to 49, the length of the array. They must not exceed it, or subspan would
    // reach past its end; first runs 0, 5, 10, 15, 19 and so on.
    for (const int size : kMiscLineSizes) {
        WriteFields(out, std::span(misc.values).subspan(first, static_cast<std::size_t>(size)));
        first += static_cast<std::size_t>(size);
    }
    // Whole-number division: M = 1 gives 40, M = 3 gives 26, and M above 20 leaves 20. A negative
    // M lowers it, down to 0 for -1.
    progress.SetPercentage(20 + 20 / count);
    return {};
}

} // namespace

std::expected<void, Error> ConvertParameterPart(LegacyInput& input, std::string& output, LineEndStyle style,
                                                ConversionProgress& progress)
{
    progress.SetOperation("Converting ws parameters...");
    progress.SetPercentage(2);
    std::array<double, 3> site{};
    constexpr std::array<const char*, 3> kSiteNames = {"the aspect", "the slope", "the latitude"};
    for (std::size_t i = 0; i < site.size(); ++i) {
        QUILVAN_TRY(read, ReadNumberItem(input, kSiteNames[i]));
        site[i] = *read;
    }
    // Taken before the read, so a refused count is reported from where its read began.
    const std::size_t countOffset = input.Position();
    QUILVAN_TRY(layerCount, ReadWholeNumberItem(input, "the layer count N"));
    // The data file holds at most five layer blocks; more would convert into
    // a file that no reader takes.
    if (*layerCount > kMaxLayers)
        return std::unexpected(input.ErrorAt(countOffset, "expected a layer count N of at most 5, found " +
                                                              std::to_string(*layerCount)));
    // Written only after the count was accepted, so a refusal up to this point leaves output
    // untouched.
    WriteFields(output, site);
    WriteWholeLine(output, *layerCount);

    progress.SetOperation("Converting Soil data...");
    progress.SetPercentage(5);
    const int layers = *layerCount;
    // A count of 0 or less skips the loop, which also keeps the division by layers away from zero.
    for (int i = 1; i <= layers; ++i) {
        QUILVAN_TRY(layer, ConvertLayer(input, output, style));
        // Multiplying first lets the last layer land on 20 exactly: two layers give 12 and 20,
        // where 15 / 2 * 2 would stop at 19.
        progress.SetPercentage(5 + i * 15 / layers);
    }

    progress.SetOperation("Converting Misc. data...");
    return ConvertMiscBlock(input, output, style, progress);
}

} // namespace quilvan
