/*
 * Gives the program one look of its own, whatever the desktop theme. InstallLook sets the
 * application-wide palette and font, and the font makers build fonts by family name, relying on
 * the substitutions where a system lacks those families. PaintGrey gives a single widget the same
 * grey.
 */
#include "kit/look.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace quilvan {

void InstallFontSubstitutions()
{
    // Qt tries the substitutes in the order listed, and only when the named family is not
    // installed.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QFont::insertSubstitutions(QStringLiteral("MS Serif"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("Times New Roman")});
}

void InstallLook()
{
    InstallFontSubstitutions();
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, kWindowGrey);
    palette.setColor(QPalette::Button, kWindowGrey);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    QApplication::setPalette(palette);
    QApplication::setFont(SansSerifFont());
}

QFont SansSerifFont(double points, bool bold)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont SerifFont(double points, bool bold)
{
    QFont font(QStringLiteral("MS Serif"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void PaintGrey(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, kWindowGrey);
    widget->setPalette(palette);
    // A child widget does not fill its background by default, so the palette change alone would
    // not show there.
    widget->setAutoFillBackground(true);
}

} // namespace quilvan
