/*
 * Gathers a widget's current font, palette colours, size and vertical DPI into one value.
 */
#include "results/graph_drawing.h"

#include <QWidget>

namespace quilvan {

GraphLook LookOfWindow(const QWidget& window)
{
    return {window.font(), window.palette().color(QPalette::Window),
            window.palette().color(QPalette::WindowText), window.size(), window.logicalDpiY()};
}

} // namespace quilvan
