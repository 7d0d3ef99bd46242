#pragma once

#include "kit/flow_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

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

} // namespace quilvan::testing
