#pragma once

#include "kit/flow_window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <vector>

namespace quilvan::testing {

// The flow's windows that a user can see now.
inline QList<FlowWindow*> VisibleWindows()
{
    QList<FlowWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<FlowWindow*>(widget); window && window->isVisible())
            windows << window;
    return windows;
}

// The one visible window of the flow, which must have this object name.
inline FlowWindow* OnlyWindow(const char* objectName)
{
    const auto windows = VisibleWindows();
    if (windows.size() != 1) {
        QTest::qFail(qPrintable(QString("expected one window, %1 are open").arg(windows.size())), __FILE__,
                     __LINE__);
        return nullptr;
    }
    if (windows.front()->objectName() != QLatin1String(objectName)) {
        QTest::qFail(
            qPrintable("expected " + QString(objectName) + ", shown is " + windows.front()->objectName()),
            __FILE__, __LINE__);
        return nullptr;
    }
    return windows.front();
}

inline void Click(QWidget* window, const char* buttonName)
{
    auto* button = window ? window->findChild<QPushButton*>(QString::fromLatin1(buttonName)) : nullptr;
    QVERIFY2(button, buttonName);
    QTest::mouseClick(button, Qt::LeftButton);
    // Windows left behind are deleted later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline QLineEdit* Box(QWidget* window, const QString& name)
{
    return window ? window->findChild<QLineEdit*>(name) : nullptr;
}

// Replaces a box's text as a user does: select all, then type.
inline void TypeInto(QLineEdit* box, const QString& text)
{
    QVERIFY(box);
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// Types text into every empty box of a page, as a user completes a page of
// an Enter-Data cycle before going on: a box in use must hold a number.
inline void FillEmptyBoxes(QWidget* page, const QString& text)
{
    QVERIFY(page);
    for (QLineEdit* box : page->findChildren<QLineEdit*>())
        if (box->text().trimmed().isEmpty())
            box->setText(text);
}

// The darkest grey level (0 black, 255 white) in a widget's picture: below 64
// where it shows black text, above 100 where its text is drawn disabled.
inline int DarkestGrey(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

// The rows of a part of a picture that hold dark pixels, grouped into runs
// (a gap of a row or two inside a glyph joins); each run's middle row.
inline std::vector<double> InkRunMiddles(const QImage& image, const QRect& part)
{
    std::vector<int> rows;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            if (qGray(image.pixel(x, y)) < 96) {
                rows.push_back(y);
                break;
            }
    std::vector<double> middles;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] - rows[j] <= 3)
            ++j;
        middles.push_back((rows[i] + rows[j]) / 2.0);
        i = j + 1;
    }
    return middles;
}

// A right click at pos of widget, as the window system delivers it, and a
// click on entry in the menu that comes up.
inline void ChooseFromMenu(QWidget* widget, QPoint pos, QMenu* menu, const QStringList& entries,
                           const QString& entry)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
    QVERIFY(menu->isVisible());
    QStringList shown;
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
        shown << action->text();
        if (action->text() == entry)
            chosen = action;
    }
    QCOMPARE(shown, entries);
    QVERIFY(chosen);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    QVERIFY(!menu->isVisible());
}

// Whether a pixel within two of (x, y) has about this colour: SVG is drawn
// smooth (a thin line between two rows of pixels only tints both), and a pen
// of 2 pixels covers the one or the other side of a line.
inline bool ColourNear(const QImage& picture, double x, double y, const QColor& colour)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor found = picture.pixelColor(qFloor(x) + dx, qFloor(y) + dy);
            if (std::abs(found.red() - colour.red()) + std::abs(found.green() - colour.green()) +
                    std::abs(found.blue() - colour.blue()) <
                120)
                return true;
        }
    return false;
}

} // namespace quilvan::testing
