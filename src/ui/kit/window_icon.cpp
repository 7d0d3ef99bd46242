/*
 * Draws the icon on a 32 x 32 grid scaled to the wanted size, so that pixmaps and scalable
 * pictures come from the same shapes.
 */
#include "kit/window_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quilvan {

void PaintQuilvanIcon(QPainter& p, int size)
{
    p.setRenderHint(QPainter::Antialiasing);
    // At size 48 the scale is 1.5, and the drop's tip at (16, 2) lands on (24, 3).
    p.scale(size / 32.0, size / 32.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 140, 50));
    // The hill is clipped to the square, so a scalable picture ends where a pixmap does.
    p.setClipRect(QRectF(0, 0, 32, 32));
    p.drawEllipse(QRectF(-6, 22, 44, 20));
    QPainterPath drop;
    drop.moveTo(16, 2);
    drop.cubicTo(22, 12, 26, 16, 26, 21);
    drop.cubicTo(26, 27, 21, 30, 16, 30);
    drop.cubicTo(11, 30, 6, 27, 6, 21);
    drop.cubicTo(6, 16, 10, 12, 16, 2);
    p.setBrush(QColor(40, 110, 210));
    p.setPen(QPen(QColor(20, 50, 120), 1.2));
    p.drawPath(drop);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 225, 255));
    p.drawEllipse(QRectF(10, 18, 4, 6));
}

QPixmap QuilvanIconPixmap(int size)
{
    QPixmap pixmap(size, size);
    // A new QPixmap has undefined contents, and the drawing does not cover its corners.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    PaintQuilvanIcon(p, size);
    // The painter has to let go of the pixmap before it is handed on.
    p.end();
    return pixmap;
}

QIcon QuilvanIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48})
        icon.addPixmap(QuilvanIconPixmap(size));
    return icon;
}

} // namespace quilvan
