#pragma once

#include "budget/daily_graph.h"
#include "budget/graph_geometry.h"
#include "common/error.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>

#include <expected>
#include <string>

class QPainter;

namespace quilvan {

// The graphs' one drawing: the graph window, the daily view, their exports
// and the batch tool's charts all paint a GraphPicture through these, so a
// picture saved anywhere is the one the window shows.

// The picture's geometry is in twips; the drawing maps 15 of them to a pixel.
inline constexpr int kGraphTwipsPerPixel = 15;

// What the picture is drawn with: the font, background and text colour,
// the size in pixels and the resolution the font is set in. A window takes
// its own (LookOfWindow); the batch tool, which has none, takes ChartLook.
struct GraphLook {
    QFont font;
    QColor background;
    QColor text;
    QSize size;
    int dpi = 96;
};

// A look of no window: the program's sans serif font at points, black on
// white, size pixels at 96 dpi.
GraphLook ChartLook(QSize size, double points = 9);

// The look's room and its font's measures in twips, for a geometry that
// places texts (the daily view's, the batch tool's charts).
DailyGraphLook MeasuredLook(const GraphLook& look);

// Draws the picture in pixels of 15 twips onto painter, lines without
// antialiasing as the window shows them. The window's buttons name its
// curves; an export, which has no buttons, prints the names where the
// buttons stand (withNames).
void DrawGraph(QPainter& painter, const GraphPicture& picture, const GraphLook& look, bool withNames);

// The picture with its background, at the look's size times factor: every
// line, text and pen twice as large at 2, not a larger frame.
QImage GraphImage(const GraphPicture& picture, const GraphLook& look, int factor);
QByteArray GraphPng(const GraphPicture& picture, const GraphLook& look, int factor);
QByteArray GraphSvg(const GraphPicture& picture, const GraphLook& look, int factor);

// Saves the picture at path as PNG or SVG, after the name's extension (.png
// or .svg, in either case), through a temporary file; any other name is
// refused. A failure names the file.
std::expected<void, Error> SaveGraph(const std::string& path, const GraphPicture& picture,
                                     const GraphLook& look, int factor);

} // namespace quilvan
