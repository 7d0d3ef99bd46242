#pragma once

#include "draw/drawing_fonts.h" // InstallFontSubstitutions

#include <QColor>
#include <QFont>

class QComboBox;
class QFrame;
class QLineEdit;
class QRect;
class QWidget;

namespace quilvan {

// Fonts, the grey, and the look every window of the program shares.
void InstallLook();

inline const QColor kWindowGrey(192, 192, 192);
QFont SansSerifFont(double points = 8.25, bool bold = true);
QFont SerifFont(double points = 6.75, bool bold = true);

// The grey background of a designed window or panel.
void PaintGrey(QWidget* widget);

// A raised 3-D panel at its designed place in twips (x, y, width, height),
// as the designed windows frame their grids and pictures.
QFrame* AddRaisedPanel(QWidget* parent, const QString& name, const QRect& twips);

// The "Year" drop-down box of a window that shows one of several years, with
// its label (lblYear, cboYear) at their places in twips.
QComboBox* AddYearBox(QWidget* parent, const QRect& labelTwips, const QRect& boxTwips);

// A text box that shows the start of its text whenever the program sets it
// (a long "-15000.000" must not read "15000.000"); while the user types,
// the box scrolls as usual.
void ShowTextStart(QLineEdit* box);

} // namespace quilvan
