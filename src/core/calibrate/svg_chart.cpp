/*
 * Draws a bar chart and a time series chart by appending SVG elements to one string, from the
 * header to the closing tag. Both first scan the data for its range, turn that into round ticks,
 * and take the scale from the ticks rather than from the data, so that finite values stay inside
 * the plot. Elements appended later are painted over earlier ones, which is why the grid lines
 * come before bars, curve and dots.
 */
#include "calibrate/svg_chart.h"

#include "common/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quilvan {

namespace {

std::string Escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        // Working one character at a time keeps the & of an entity just written from being escaped
        // again.
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Px(double v)
{
    return FormatFixed(v, 1);
}

// The decimals a tick label needs to tell its neighbours apart.
int TickDecimals(const std::vector<double>& ticks)
{
    if (ticks.size() < 2)
        return 2;
    // Ticks are evenly spaced, so the first step is enough. A step of 0.5 gives ceil(0.30) = 1
    // decimal; a step of 20 gives -1, raised to 0. The small subtraction keeps rounding in the
    // logarithm from adding a decimal.
    const double step = ticks[1] - ticks[0];
    return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 6);
}

std::string Header(int width, int height)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
           std::to_string(width) + " " + std::to_string(height) +
           "\" font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"100%\" height=\"100%\" "
           "fill=\"white\"/>\n";
}

// Only text is escaped. anchor and extra go into the tag as they are, so extra must hold complete
// attributes with a leading blank.
std::string Text(double x, double y, std::string_view text, std::string_view anchor = "start",
                 std::string_view extra = "")
{
    return "<text x=\"" + Px(x) + "\" y=\"" + Px(y) + "\" text-anchor=\"" + std::string(anchor) + "\"" +
           std::string(extra) + ">" + Escaped(text) + "</text>\n";
}

std::string Line(double x1, double y1, double x2, double y2, std::string_view stroke = "black")
{
    return "<line x1=\"" + Px(x1) + "\" y1=\"" + Px(y1) + "\" x2=\"" + Px(x2) + "\" y2=\"" + Px(y2) +
           "\" stroke=\"" + std::string(stroke) + "\"/>\n";
}

} // namespace

std::vector<double> NiceTicks(double low, double high, int count)
{
    // A range without extent is widened to one unit, because the logarithm below needs a positive
    // number.
    if (!(high > low))
        high = low + 1;
    const double raw = (high - low) / std::max(1, count);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    // For 0 to 7 with count 5, raw is 1.4 and power is 1, so 2 is the first factor that reaches it
    // and the step is 2.
    for (const double f : {1.0, 2.0, 5.0, 10.0})
        if (f * power >= raw) {
            step = f * power;
            break;
        }
    std::vector<double> ticks;
    // Starts at or below low. Repeated addition leaves small errors, so a value next to zero is
    // stored as exactly 0 and the end test has a little slack.
    for (double t = std::floor(low / step) * step; t <= high + step * 1e-9; t += step)
        ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
    // The loop can stop short of high: for 0 to 7 it ends at 6, and 8 is added here. Both charts
    // rely on the last tick covering their largest value.
    if (ticks.size() < 2 || ticks.back() < high - step * 1e-9)
        ticks.push_back(ticks.back() + step);
    return ticks;
}

std::string BarChartSvg(std::string_view title, std::string_view axisCaption, std::span<const Bar> bars)
{
    std::size_t longest = 4;
    double top = 0;
    for (const Bar& bar : bars) {
        longest = std::max(longest, bar.label.size());
        if (std::isfinite(bar.value))
            top = std::max(top, bar.value);
    }
    // The label margin allows 7 pixels per byte of the longest label, counted as at least 4 bytes;
    // 10 bytes give 90.
    const double left = 20 + 7.0 * static_cast<double>(longest);
    const double plotWidth = 480;
    const double barHeight = 22, gap = 8, topEdge = 50;
    const double plotHeight = static_cast<double>(bars.size()) * (barHeight + gap) + gap;
    const int width = static_cast<int>(left + plotWidth + 40);
    const int height = static_cast<int>(topEdge + plotHeight + 60);
    // With no positive value the axis runs from 0 to 1, so the scale still has something to divide
    // by.
    const auto ticks = NiceTicks(0, top > 0 ? top : 1, 5);
    const double scale = plotWidth / ticks.back();
    const int decimals = TickDecimals(ticks);

    std::string svg = Header(width, height);
    svg += Text(width / 2.0, 28, title, "middle", " font-size=\"15\" font-weight=\"bold\"");
    for (const double t : ticks) {
        const double x = left + t * scale;
        svg += Line(x, topEdge, x, topEdge + plotHeight, "#dddddd");
        svg += Text(x, topEdge + plotHeight + 16, FormatFixed(t, decimals), "middle");
    }
    for (std::size_t k = 0; k < bars.size(); ++k) {
        const double y = topEdge + gap + static_cast<double>(k) * (barHeight + gap);
        // Negative and non-finite values get a bar of zero width, so the row and its label still
        // keep their place.
        const double value = std::isfinite(bars[k].value) ? std::max(0.0, bars[k].value) : 0.0;
        svg += "<rect x=\"" + Px(left) + "\" y=\"" + Px(y) + "\" width=\"" + Px(value * scale) +
               "\" height=\"" + Px(barHeight) + "\" fill=\"#4a78b5\"/>\n";
        svg += Text(left - 6, y + barHeight / 2 + 4, bars[k].label, "end");
    }
    svg += Line(left, topEdge, left, topEdge + plotHeight);
    svg += Line(left, topEdge + plotHeight, left + plotWidth, topEdge + plotHeight);
    svg += Text(left + plotWidth / 2, topEdge + plotHeight + 40, axisCaption, "middle");
    svg += "</svg>\n";
    return svg;
}

std::string TimeSeriesSvg(const TimeSeriesChart& chart)
{
    const double left = 70, right = 20, topEdge = 50, plotWidth = 820, plotHeight = 360;
    const int width = static_cast<int>(left + plotWidth + right);
    const int height = static_cast<int>(topEdge + plotHeight + 80);
    const std::size_t n = chart.dates.size();
    double low = 0, high = 0;
    bool first = true;
    const auto take = [&](double v) {
        if (!std::isfinite(v))
            return;
        // The first finite value sets both bounds; starting from 0 instead would pull high up to 0
        // for wholly negative data.
        low = first ? v : std::min(low, v);
        high = first ? v : std::max(high, v);
        first = false;
    };
    for (const double v : chart.simulated)
        take(v);
    for (const auto& v : chart.observed)
        if (v)
            take(*v);
    // Zero is kept on the axis even when every value is above it. Without any finite value both
    // bounds are 0 and NiceTicks widens the range.
    low = std::min(low, 0.0);
    const auto ticks = NiceTicks(low, high, 6);
    const double yLow = ticks.front(), yHigh = ticks.back();
    const auto xOf = [&](std::size_t k) {
        // A single date sits in the middle of the plot, which also avoids dividing by n - 1 = 0.
        return left +
               (n > 1 ? plotWidth * static_cast<double>(k) / static_cast<double>(n - 1) : plotWidth / 2);
    };
    // SVG's y grows downwards, so yHigh lands on the top edge and yLow on the bottom one.
    const auto yOf = [&](double v) { return topEdge + plotHeight * (yHigh - v) / (yHigh - yLow); };
    const int decimals = TickDecimals(ticks);

    std::string svg = Header(width, height);
    svg += Text(width / 2.0, 28, chart.title, "middle", " font-size=\"15\" font-weight=\"bold\"");
    for (const double t : ticks) {
        svg += Line(left, yOf(t), left + plotWidth, yOf(t), "#dddddd");
        svg += Text(left - 6, yOf(t) + 4, FormatFixed(t, decimals), "end");
    }
    // Marks at each month's start, or each year's where months would crowd.
    const bool daily = n > 0 && chart.dates.front().day != 0;
    // An approximate count is enough to choose the marks: 730 days give 24 and a mark a month, 750
    // give 25 and a mark each January.
    const std::size_t months = daily ? n / 30 : n;
    for (std::size_t k = 0; k < n; ++k) {
        const SeriesDate& d = chart.dates[k];
        const bool monthStart = !daily || d.day == 1;
        const bool mark = months <= 24 ? monthStart : monthStart && d.month == 1;
        if (!mark)
            continue;
        svg += Line(xOf(k), topEdge + plotHeight, xOf(k), topEdge + plotHeight + 5);
        const std::string label =
            months <= 24 ? SeriesDateText({d.year, d.month, 0}) : std::to_string(d.year);
        svg += Text(xOf(k), topEdge + plotHeight + 18, label, "middle",
                    months > 12 && months <= 24 ? " font-size=\"9\"" : "");
    }
    svg += Line(left, topEdge, left, topEdge + plotHeight);
    svg += Line(left, topEdge + plotHeight, left + plotWidth, topEdge + plotHeight);
    // The caption is turned about its own anchor point, so it stays centred beside the value axis.
    svg += Text(18, topEdge + plotHeight / 2, chart.axisCaption, "middle",
                " transform=\"rotate(-90 18 " + Px(topEdge + plotHeight / 2) + ")\"");

    std::string path;
    for (std::size_t k = 0; k < n && k < chart.simulated.size(); ++k)
        path += (k == 0 ? "M" : " L") + Px(xOf(k)) + " " + Px(yOf(chart.simulated[k]));
    svg += "<path d=\"" + path + "\" fill=\"none\" stroke=\"#c0392b\" stroke-width=\"1.5\"/>\n";
    svg += "<g fill=\"#1f4e8c\">\n";
    for (std::size_t k = 0; k < n && k < chart.observed.size(); ++k)
        if (chart.observed[k])
            svg += "<circle cx=\"" + Px(xOf(k)) + "\" cy=\"" + Px(yOf(*chart.observed[k])) + "\" r=\"2\"/>\n";
    svg += "</g>\n";
    // The legend.
    const double ly = topEdge + plotHeight + 50;
    svg += "<line x1=\"" + Px(left) + "\" y1=\"" + Px(ly - 4) + "\" x2=\"" + Px(left + 30) + "\" y2=\"" +
           Px(ly - 4) + "\" stroke=\"#c0392b\" stroke-width=\"1.5\"/>\n";
    svg += Text(left + 36, ly, "simulated");
    svg += "<circle cx=\"" + Px(left + 140) + "\" cy=\"" + Px(ly - 4) + "\" r=\"3\" fill=\"#1f4e8c\"/>\n";
    svg += Text(left + 150, ly, "observed");
    svg += "</svg>\n";
    return svg;
}

} // namespace quilvan
