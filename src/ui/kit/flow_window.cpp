/*
 * Gives the flow's windows their grey, fixed-size frame and decides what closing and Enter do. An
 * accepted close is reported through ClosedByUser; a refused one is ignored without a signal.
 */
#include "kit/flow_window.h"

#include "kit/look.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace quilvan {

FlowWindow::FlowWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
{
    PaintGrey(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
}

void FlowWindow::closeEvent(QCloseEvent* event)
{
    if (m_refuseClose) {
        event->ignore();
        return;
    }
    event->accept();
    emit ClosedByUser();
}

void FlowWindow::SetDefaultButton(QPushButton* button, EnterPresses rule)
{
    m_default = button;
    m_enterRule = rule;
    button->setDefault(true);
}

void FlowWindow::keyPressEvent(QKeyEvent* event)
{
    // m_default turns null when its button is destroyed, and Enter then goes to QWidget like other
    // keys. Otherwise Enter is used up here, even if nothing is pressed.
    if (m_default && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        auto* focused = m_enterRule == EnterPresses::FocusedOrDefault
                            ? qobject_cast<QPushButton*>(focusWidget())
                            : nullptr;
        if (focused)
            focused->click();
        else if (m_default->isVisible())
            m_default->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quilvan
