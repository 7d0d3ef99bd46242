/*
 * Turns the text of a range option into a FieldRange and back, maps a field's values to places in
 * [0, 1] and back, and rounds values to the data file's decimals. ParseFieldRange admits only
 * ranges with LOW below HIGH, and above zero for a log range. RangeValue and RangeUnit rely on
 * that: they take logarithms, and RangeUnit divides by the width, without checking again.
 */
#include "calibrate/field_range.h"

#include "common/number_format.h"
#include "common/text.h"

#include <charconv>
#include <cmath>

namespace quilvan {

namespace {

std::optional<double> FiniteNumber(std::string_view text)
{
    text = TrimBlanks(text);
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // The number must fill the whole trimmed text, so "5x" and "1,5" are refused. The test for
    // finite values is needed because from_chars also reads "inf" and "nan".
    if (text.empty() || ec != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string Shortest(double value)
{
    // The shortest text of a double takes far fewer than 64 characters, so the conversion cannot
    // run out of room.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

std::expected<FieldRange, std::string> ParseFieldRange(std::string_view text)
{
    const std::string quoted = "\"" + std::string(text) + "\"";
    FieldRange range;
    std::string_view rest = TrimBlanks(text);
    if (rest.starts_with("log:")) {
        range.log = true;
        rest.remove_prefix(4);
    }
    const auto equals = rest.find('=');
    // Without an '=' colon becomes npos too, so the one test below covers both missing signs. The
    // search starts at the '=', so a colon inside the name is not taken for the separator.
    const auto colon = equals == std::string_view::npos ? equals : rest.find(':', equals);
    if (colon == std::string_view::npos)
        return std::unexpected(quoted + ": expected FIELD=LOW:HIGH, or log:FIELD=LOW:HIGH");
    range.name = std::string(TrimBlanks(rest.substr(0, equals)));
    const auto low = FiniteNumber(rest.substr(equals + 1, colon - equals - 1));
    const auto high = FiniteNumber(rest.substr(colon + 1));
    if (range.name.empty())
        return std::unexpected(quoted + ": no field named before the \"=\"");
    if (!low || !high)
        return std::unexpected(quoted + ": LOW and HIGH must be numbers, with a point for decimals");
    range.low = *low;
    range.high = *high;
    if (!(range.low < range.high))
        return std::unexpected(quoted + ": LOW must be below HIGH");
    if (range.log && range.low <= 0)
        return std::unexpected(quoted + ": a log range must lie above zero");
    return range;
}

double RangeValue(const FieldRange& range, double u)
{
    // For 1:1000 and u = 0.5 this gives exp(0.5 * ln 1000), about 31.6, where an even range would
    // give 500.5.
    if (range.log)
        return std::exp(std::log(range.low) + u * (std::log(range.high) - std::log(range.low)));
    return range.low + u * (range.high - range.low);
}

double RangeUnit(const FieldRange& range, double value)
{
    if (range.log)
        return (std::log(value) - std::log(range.low)) / (std::log(range.high) - std::log(range.low));
    return (value - range.low) / (range.high - range.low);
}

std::string FieldRangeText(const FieldRange& range)
{
    return (range.log ? "log:" : "") + range.name + "=" + Shortest(range.low) + ":" + Shortest(range.high);
}

std::string DataFileText(double value)
{
    return FormatFixed(value, 3);
}

double DataFileValue(double value)
{
    const std::string text = DataFileText(value);
    // Going through the text gives the very double that a reader of the file gets: 0.0004 is
    // written as 0.000 and comes back as 0.
    double rounded = 0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return rounded;
}

} // namespace quilvan
