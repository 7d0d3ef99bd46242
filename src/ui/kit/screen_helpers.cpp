/*
 * Turns designed twip measures into pixel geometry, sizes and centres windows, and runs the nested
 * busy pointer. Placing a control goes through TwipsRect, and SetDesignedSize then reads the
 * children's geometry, so it has to be called after they are placed. BeginBusy and EndBusy share a
 * depth count and one saved shape, and show the result through the application's override cursor.
 */
#include "kit/screen_helpers.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quilvan {

namespace {

constexpr int kFrameSidePixels = 4;
constexpr int kFrameCaptionPixels = 23;
constexpr int kFrameBottomPixels = 4;
constexpr int kClientMarginPixels = 6;

// The busy pointer belongs to the screen, not to a window, and lives as long
// as the program.
qint16 g_busyDepth = 0;
qint16 g_savedMousePointer = Qt::ArrowCursor;

// Without an override the pointer counts as the arrow, whatever cursor a single widget has set for
// itself.
Qt::CursorShape CurrentPointer()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

void SetPointer(Qt::CursorShape shape)
{
    // Qt stacks override cursors, so the stack is emptied first and at most one stays. The arrow
    // is expressed as no override at all, which lets widgets show their own cursors again.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    if (shape != Qt::ArrowCursor)
        QGuiApplication::setOverrideCursor(QCursor(shape));
}

void CentreNow(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QRect frame = window->frameGeometry();
    // move() places the frame, not the client area, so the frame's size is what counts: 424 pixels
    // on a 1920-pixel screen starting at 0 gives x = 748.
    window->move(area.x() + (area.width() - frame.width()) / 2,
                 area.y() + (area.height() - frame.height()) / 2);
}

// The frame of a window that is not shown yet is unknown; centre it again
// once it shows, when the frame is there.
class CentreWhenShown : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            CentreNow(static_cast<QWidget*>(watched));
            // One showing is enough. The filter is still running here, so it is deleted later,
            // from the event loop; returning false lets the window get its Show event.
            deleteLater();
        }
        return false;
    }
};

} // namespace

int TwipsToPixels(int twips)
{
    return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

QRect TwipsRect(int x, int y, int width, int height)
{
    const int left = TwipsToPixels(x);
    const int top = TwipsToPixels(y);
    // With x = 100 and width = 100 the edges 100 and 200 become 7 and 13, so the width is 6,
    // although 100 twips alone round to 7.
    return QRect(left, top, TwipsToPixels(x + width) - left, TwipsToPixels(y + height) - top);
}

void PlaceTwips(QWidget* control, int x, int y, int width, int height)
{
    control->setGeometry(TwipsRect(x, y, width, height));
}

void PlaceTwips(QWidget* control, const QRect& twips)
{
    PlaceTwips(control, twips.x(), twips.y(), twips.width(), twips.height());
}

void SetDesignedSize(QWidget* window, int outerWidthTwips, int outerHeightTwips)
{
    int width = TwipsToPixels(outerWidthTwips) - 2 * kFrameSidePixels;
    int height = TwipsToPixels(outerHeightTwips) - kFrameCaptionPixels - kFrameBottomPixels;
    for (const QObject* child : window->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        // Child dialogs and controls hidden on purpose do not enlarge the window. Controls of a
        // window not shown yet are not hidden in this sense, so they count.
        if (!widget || widget->isWindow() || widget->isHidden())
            continue;
        // QRect::right() is left + width - 1, hence the + 1: a control 100 pixels wide at 0 asks
        // for 106.
        width = std::max(width, widget->geometry().right() + 1 + kClientMarginPixels);
        height = std::max(height, widget->geometry().bottom() + 1 + kClientMarginPixels);
    }
    window->setFixedSize(width, height);
}

void MoveToTwips(QWidget* window, int xTwips, int yTwips)
{
    window->move(TwipsToPixels(xTwips), TwipsToPixels(yTwips));
}

void CentreOnScreen(QWidget* window)
{
    CentreNow(window);
    if (!window->isVisible())
        window->installEventFilter(new CentreWhenShown(window));
}

void BeginBusy()
{
    // Only the outermost call saves the pointer; a nested one would save the hourglass and EndBusy
    // would then bring that back.
    if (g_busyDepth == 0)
        g_savedMousePointer = static_cast<qint16>(CurrentPointer());
    ++g_busyDepth;
    if (CurrentPointer() != Qt::WaitCursor)
        SetPointer(Qt::WaitCursor);
}

void EndBusy()
{
    --g_busyDepth;
    if (g_busyDepth <= 0) {
        // An extra EndBusy takes the depth to -1; back at 0, the next BeginBusy counts as the
        // outermost again and saves the pointer.
        g_busyDepth = 0;
        SetPointer(static_cast<Qt::CursorShape>(g_savedMousePointer));
    }
}

qint16 BusyDepth()
{
    return g_busyDepth;
}

qint16 SavedMousePointer()
{
    return g_savedMousePointer;
}

} // namespace quilvan
