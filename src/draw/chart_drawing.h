#pragma once

#include "budget/daily_graph.h"
#include "budget/graph_geometry.h"
#include "common/error.h"

#include <expected>
#include <memory>
#include <string>

namespace quilvan {

// Pictures drawn by a program without windows (the batch tool), through the
// graphs' one drawing. Qt draws text only with a QGuiApplication: while a
// ChartDrawing lives, the program has one, on the offscreen platform
// whatever the environment says, so that a cluster node or an ssh session
// without a display draws too, with the program's font substitutions. A
// program that has a QGuiApplication already keeps its own.
class ChartDrawing {
public:
    ChartDrawing();
    ~ChartDrawing();
    ChartDrawing(const ChartDrawing&) = delete;
    ChartDrawing& operator=(const ChartDrawing&) = delete;

    // The room of a picture width by height pixels and its font's measures
    // in twips: the sans serif font at 9 points, 96 dpi.
    DailyGraphLook Measures(int width, int height) const;

    // Writes the picture, black on white, width by height pixels, as a PNG
    // twice as fine (for print) at pngPath and as an SVG at svgPath, each
    // whole or not at all; a failure names the file.
    std::expected<void, Error> Save(const GraphPicture& picture, int width, int height,
                                    const std::string& pngPath, const std::string& svgPath) const;

private:
    struct Application;
    std::unique_ptr<Application> m_application;
};

} // namespace quilvan
