// Saves the title picture as a 256-colour bitmap: make_title_picture OUT.bmp
#include "app/title_picture.h"
#include "kit/look.h"

#include <QGuiApplication>

#include <cstdio>

// Draws the title picture, dithers it down to a palette of at most 256 colours and saves it as
// BMP. Wrong arguments and a failed save both return 2.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_title_picture OUT.bmp\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    // The lettering asks for fonts by name, so substitutions come first.
    quilvan::InstallFontSubstitutions();
    const QImage picture =
        quilvan::DrawTitlePicture().convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    if (!picture.save(QString::fromLocal8Bit(argv[1]), "BMP")) {
        std::fprintf(stderr, "make_title_picture: %s: cannot be written\n", argv[1]);
        return 2;
    }
    return 0;
}
