/*
 * Lays out a horizontal bar chart as lines and texts in twips; nothing is painted here. The left
 * margin is fitted to the longest label first, then a value axis from zero is set over the largest
 * finite value, and the grid, bars and captions are placed by both. The height function and the
 * layout add up the same distances separately, so a change to one vertical distance has to be made
 * in both.
 */
#include "calibrate/bar_chart.h"

#include "budget/graph_pieces.h"
#include "common/number_format.h"

#include <algorithm>
#include <cmath>

namespace quilvan {

namespace {

constexpr Rgb kBarColour{0, 90, 200};
constexpr Rgb kGrid{220, 220, 220};

// Above the bars: the title; below: the axis labels and its caption.
double TopRoom(double lh)
{
    return 2.2 * lh;
}
double BottomRoom(double lh)
{
    return 3.2 * lh;
}
double BarPitch(double lh)
{
    return 2.2 * lh; // a bar 1.5 lines high and its gap
}

} // namespace

double BarChartHeight(std::size_t bars, double lineHeight)
{
    // An empty chart still takes the room of one bar, as in the layout. Three bars with lines of
    // 200 twips need 2.2 + 3 * 2.2 + 0.7 + 3.2 = 12.7 lines, 2540 twips.
    return TopRoom(lineHeight) + static_cast<double>(std::max<std::size_t>(bars, 1)) * BarPitch(lineHeight) +
           0.7 * lineHeight + BottomRoom(lineHeight);
}

GraphPicture BarChartGeometry(const std::string& title, const std::string& axisCaption,
                              std::span<const Bar> bars, const DailyGraphLook& look)
{
    GraphPicture picture;
    picture.utf8Texts = true;
    GraphFrame& frame = picture.frame;
    const double lh = look.lineHeight, dw = look.digitWidth;
    std::size_t longest = 4;
    double largest = 0;
    for (const Bar& bar : bars) {
        longest = std::max(longest, bar.label.size());
        if (std::isfinite(bar.value))
            largest = std::max(largest, bar.value);
    }
    // A field's name is mostly letters, a little wider than digits.
    const double left = std::min(look.width / 2, 1.1 * dw * static_cast<double>(longest) + 2 * dw);
    // The plot is at least 600 twips wide, even if that passes look.width, so its width stays
    // positive.
    const double right = std::max(left + 600, look.width - 4 * dw);
    const double top = TopRoom(lh);
    const double bottom =
        top + static_cast<double>(std::max<std::size_t>(bars.size(), 1)) * BarPitch(lh) + 0.7 * lh;
    frame.captions.push_back({title, {0, 0.4 * lh}, TextPlace::CentredInBox, look.width, lh});

    // With no value above zero the axis is asked for 0 to 1, not for an empty range.
    const ValueAxis axis = NiceAxis(0, largest > 0 ? largest : 1);
    const double scale = (right - left) / (axis.high - axis.low);
    // Rounded, because cutting off a quotient such as 4.9999999 would lose the last tick.
    const int steps = static_cast<int>(std::llround((axis.high - axis.low) / axis.step));
    for (int k = 0; k <= steps; ++k) {
        const double value = axis.low + k * axis.step;
        const double x = left + (value - axis.low) * scale;
        // Grid lines enter the list ahead of the bars; the one at k = 0 is left out, as the axis
        // line stands there.
        if (k > 0)
            picture.bars.push_back(PlainLine(x, top, x, bottom, kGrid, 1));
        frame.xTicks.push_back(PlainLine(x, bottom, x, bottom - kGraphTick));
        const double room = 10 * dw;
        frame.xLabels.push_back({FormatFixed(value, axis.decimals),
                                 {x - room / 2, bottom + 0.25 * lh},
                                 TextPlace::CentredInBox,
                                 room,
                                 lh});
    }
    for (std::size_t k = 0; k < bars.size(); ++k) {
        // The middle of the bar: a space of 0.7 lines, the bars before it, then half its own 1.5
        // lines.
        const double y = top + 0.7 * lh + static_cast<double>(k) * BarPitch(lh) + 0.75 * lh;
        const double value = std::isfinite(bars[k].value) ? std::max(0.0, bars[k].value) : 0.0;
        // A bar is one thick line with its width in pixels: lines of 200 twips give 1.5 * 200 / 15
        // = 20.
        const int thickness = std::max(1, static_cast<int>(std::lround(1.5 * lh / kGraphPixel)));
        if (value > 0)
            picture.bars.push_back(
                PlainLine(left, y, left + (value - axis.low) * scale, y, kBarColour, thickness));
        frame.leftLabels.push_back({bars[k].label, {left - dw, y - lh / 2}, TextPlace::TopRight});
    }
    frame.axes.push_back(PlainLine(left, top, left, bottom));
    frame.axes.push_back(PlainLine(left, bottom, right, bottom));
    frame.captions.push_back(
        {axisCaption, {left, bottom + 1.6 * lh}, TextPlace::CentredInBox, right - left, lh});
    return picture;
}

} // namespace quilvan
