#pragma once

#include <QRect>
#include <QSize>
#include <QtGlobal>

class QWidget;

namespace quilvan {

// Windows are laid out in twips, as designed; 15 twips make one pixel at 96
// logical dpi. Edges are rounded, not sizes, so that controls that touch in
// twips still touch in pixels.
inline constexpr int kTwipsPerPixel = 15;
int TwipsToPixels(int twips);
QRect TwipsRect(int x, int y, int width, int height);

// Places a control at its designed place and size in twips, measured from
// the top-left of its parent.
void PlaceTwips(QWidget* control, int x, int y, int width, int height);
// The same for a place held as a rectangle in twips.
void PlaceTwips(QWidget* control, const QRect& twips);

// Gives a top-level window its designed outer size in twips: the frame of a
// classic fixed-border window (4 pixels at the sides and bottom, a 23-pixel
// caption) is taken off to get the client area, which is then grown, where
// the designed size would cut off one of its controls, so that every control
// shows whole with a small margin. The window cannot be resized.
void SetDesignedSize(QWidget* window, int outerWidthTwips, int outerHeightTwips);

// Moves a top-level window to its designed place in twips.
void MoveToTwips(QWidget* window, int xTwips, int yTwips);

// Moves the window, keeping its size, so that its left edge is
// (screen width - window width) / 2 and its top edge
// (screen height - window height) / 2.
void CentreOnScreen(QWidget* window);

// The nested busy pointer: the hourglass shows from the outermost BeginBusy
// to the outermost EndBusy; an EndBusy too many does no harm.
void BeginBusy();
void EndBusy();
qint16 BusyDepth();
// The pointer the outermost BeginBusy saved, as a Qt::CursorShape value.
qint16 SavedMousePointer();

} // namespace quilvan
