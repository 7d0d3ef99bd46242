/*
 * Settles the names of a chart's two files and writes the chart into both. With
 * QUILVAN_WITHOUT_PICTURES set, both writers only hand back an error; otherwise each makes a
 * drawing, works out the geometry from that drawing's own measures for the picture size, and saves
 * this one geometry as PNG and SVG.
 */
#include "batch/chart_pictures.h"

#include "common/text.h"

#ifndef QUILVAN_WITHOUT_PICTURES
#include "budget/graph_pieces.h"
#include "draw/chart_drawing.h"

#include <cmath>
#endif

namespace quilvan::batch {

ChartPaths ChartPathsOf(const std::string& chart)
{
    const std::string lower = AsciiLower(chart);
    // Cut from the name as given, since the lower-case copy serves only for comparing: "Mu.SVG"
    // gives Mu.SVG and Mu.png. A name under four characters gets an empty stem, which goes unused,
    // as such a name cannot end in either extension.
    const std::string stem = chart.substr(0, chart.size() >= 4 ? chart.size() - 4 : 0);
    if (lower.ends_with(".svg"))
        return {chart, stem + ".png"};
    // A name that asks for a PNG gets the PNG, and the SVG beside it.
    if (lower.ends_with(".png"))
        return {stem + ".svg", chart};
    return {chart, chart + ".png"};
}

#ifdef QUILVAN_WITHOUT_PICTURES

std::expected<void, Error> WriteFitPictures(const FitChartData&, const std::string& pngPath,
                                            const std::string&)
{
    return std::unexpected(Error{pngPath, 0, kNoPicturesNote});
}

std::expected<void, Error> WriteBarPictures(const std::string&, const std::string&, std::span<const Bar>,
                                            const std::string& pngPath, const std::string&)
{
    return std::unexpected(Error{pngPath, 0, kNoPicturesNote});
}

#else

namespace {

constexpr int kFitWidth = 1000, kFitHeight = 560;
constexpr int kBarWidth = 800;

} // namespace

std::expected<void, Error> WriteFitPictures(const FitChartData& chart, const std::string& pngPath,
                                            const std::string& svgPath)
{
    const ChartDrawing drawing;
    return drawing.Save(FitChartGeometry(chart, drawing.Measures(kFitWidth, kFitHeight)), kFitWidth,
                        kFitHeight, pngPath, svgPath);
}

std::expected<void, Error> WriteBarPictures(const std::string& title, const std::string& axisCaption,
                                            std::span<const Bar> bars, const std::string& pngPath,
                                            const std::string& svgPath)
{
    const ChartDrawing drawing;
    // As tall as the bars need.
    const double lineHeight = drawing.Measures(kBarWidth, 1).lineHeight;
    // The line height must be known first, as the picture's height depends on it; rounding up
    // keeps a last part of a pixel in the picture.
    const int height = static_cast<int>(std::ceil(BarChartHeight(bars.size(), lineHeight) / kGraphPixel));
    return drawing.Save(BarChartGeometry(title, axisCaption, bars, drawing.Measures(kBarWidth, height)),
                        kBarWidth, height, pngPath, svgPath);
}

#endif

} // namespace quilvan::batch
