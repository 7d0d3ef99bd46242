#pragma once

#include "draw/graph_drawing.h"

class QWidget;

namespace quilvan {

// The look of a graph window as it stands now: its font, background and
// text colour, its size and the resolution its font is set in.
GraphLook LookOfWindow(const QWidget& window);

} // namespace quilvan
