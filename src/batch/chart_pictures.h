#pragma once

#include "calibrate/bar_chart.h"
#include "calibrate/fit_chart.h"
#include "common/error.h"

#include <expected>
#include <span>
#include <string>

namespace quilvan::batch {

// The batch tool's charts, drawn by the graphs' drawing as the windows draw
// theirs, each as a PNG and an SVG. A statically linked build has no Qt to
// draw with (Debian ships no static Qt): it writes no pictures.
#ifdef QUILVAN_WITHOUT_PICTURES
inline constexpr bool kHavePictures = false;
#else
inline constexpr bool kHavePictures = true;
#endif

// Said once by a command that would have written pictures.
inline constexpr const char* kNoPicturesNote =
    "this statically linked quilvan-batch writes no pictures (it has no Qt to draw them with); "
    "a build without -DQUILVAN_STATIC=ON writes them";

// Where a chart named by the user goes: "mu.svg" or "mu.png" give mu.svg
// and mu.png; any other name is the SVG, with ".png" added for the PNG.
struct ChartPaths {
    std::string svg, png;
};
ChartPaths ChartPathsOf(const std::string& chart);

// Each file is written whole or not at all; a failure names it.
std::expected<void, Error> WriteFitPictures(const FitChartData& chart, const std::string& pngPath,
                                            const std::string& svgPath);
std::expected<void, Error> WriteBarPictures(const std::string& title, const std::string& axisCaption,
                                            std::span<const Bar> bars, const std::string& pngPath,
                                            const std::string& svgPath);

} // namespace quilvan::batch
