#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;

namespace quilvan {

// The program's icon: a water drop over a green hill, drawn in code.
QIcon QuilvanIcon();

// The same drawing at size x size pixels, for the icon theme's files, and
// onto any painter (a scalable picture) in a size x size square.
QPixmap QuilvanIconPixmap(int size);
void PaintQuilvanIcon(QPainter& painter, int size);

} // namespace quilvan
