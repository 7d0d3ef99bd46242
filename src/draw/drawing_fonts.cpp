/*
 * Registers Qt substitutes for two font families, each list in order of preference: the Liberation
 * face first, then Arial or Times New Roman.
 */
#include "draw/drawing_fonts.h"

#include <QFont>
#include <QStringList>

namespace quilvan {

void InstallFontSubstitutions()
{
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QFont::insertSubstitutions(QStringLiteral("MS Serif"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("Times New Roman")});
}

} // namespace quilvan
