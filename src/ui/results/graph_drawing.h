#pragma once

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
class QWidget;

namespace quilvan {

// What the picture is drawn with: the graph window's font, background and
// text colour, its size in pixels and the resolution its font is set in.
struct GraphLook {
    QFont font;
    QColor background;
    QColor text;
    QSize size;
    int dpi = 96;
};

// The look of a graph window as it stands now.
GraphLook LookOfWindow(const QWidget& window);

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
