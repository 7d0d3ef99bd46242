/*
 * A grey, fixed-size window without a maximize button: a close request is ignored while refusal is
 * on, otherwise accepted and then reported through ClosedByUser.
 */
#include "kit/flow_window.h"

#include "kit/look.h"

#include <QCloseEvent>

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

} // namespace quilvan
