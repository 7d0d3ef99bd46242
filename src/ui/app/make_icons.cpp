// Writes the program's icon for the icon theme: make_icons FOLDER gives
// FOLDER/NxN/apps/quilvan.png at each size and FOLDER/scalable/apps/quilvan.svg.
#include "kit/window_icon.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

// Renders the icon as eight PNG pixmaps and one SVG drawing, making the folders on the way and
// stopping at the first path that fails, so files already written stay. The exit code is 2 for
// wrong arguments and 1 for a failed write.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons FOLDER\n");
        return 2;
    }
    // Pixmaps need a living QGuiApplication, so it is made before any drawing.
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    auto fail = [](const QString& path) {
        std::fprintf(stderr, "make_icons: %s: cannot be written\n", qPrintable(path));
        return 1;
    };
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QString("%1/%2x%2/apps").arg(folder).arg(size);
        const QString path = dir + "/quilvan.png";
        if (!QDir().mkpath(dir) || !quilvan::QuilvanIconPixmap(size).save(path, "PNG"))
            return fail(path);
    }
    const QString dir = folder + "/scalable/apps";
    const QString path = dir + "/quilvan.svg";
    if (!QDir().mkpath(dir))
        return fail(path);
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(256, 256));
    svg.setViewBox(QRect(0, 0, 256, 256));
    svg.setTitle("Quilvan");
    QPainter painter;
    if (!painter.begin(&svg))
        return fail(path);
    quilvan::PaintQuilvanIcon(painter, 256);
    // Ending the painter finishes the SVG document before success is returned.
    painter.end();
    return 0;
}
