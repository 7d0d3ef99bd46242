/*
 * Paints the graph that a callback describes for the widget's current size and font, and turns a
 * left-button drag into a range of rows. The graph is asked for anew at each paint and at the end
 * of a drag, so no picture is kept that could go stale. The widget does not zoom by itself: it
 * emits the rows, and whoever owns it changes what the callback returns.
 */
#include "results/daily_plot.h"

#include "kit/screen_helpers.h"
#include "results/graph_drawing.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

#include <cmath>

namespace quilvan {

namespace {

// A drag shorter than this is a click, which zooms nothing.
constexpr int kLeastDrag = 4;

} // namespace

DailyPlot::DailyPlot(std::function<DailyGraph(const DailyGraphLook&)> graph, QWidget* parent)
    : QWidget(parent), m_graph(std::move(graph))
{
    // Qt then does not clear the widget before a paint, so paintEvent must fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    m_band = new QRubberBand(QRubberBand::Rectangle, this);
}

DailyGraphLook DailyPlot::Look() const
{
    const QFontMetricsF metrics(font());
    DailyGraphLook look;
    look.width = width() * kTwipsPerPixel;
    look.height = height() * kTwipsPerPixel;
    look.lineHeight = metrics.height() * kTwipsPerPixel;
    look.digitWidth = metrics.horizontalAdvance(QLatin1Char('0')) * kTwipsPerPixel;
    return look;
}

void DailyPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const GraphLook look = LookOfWindow(*this);
    painter.fillRect(rect(), look.background);
    DrawGraph(painter, Graph().picture, look, true);
}

void DailyPlot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragStart = event->position().toPoint();
    m_dragging = true;
    m_band->setGeometry(QRect(m_dragStart, QSize(1, height())));
}

void DailyPlot::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    const int x = event->position().toPoint().x();
    // The band covers both end pixels whichever way the drag goes: from x 14 back to 10 it starts
    // at 10 and is 5 wide.
    m_band->setGeometry(
        QRect(QPoint(std::min(x, m_dragStart.x()), 0), QSize(std::abs(x - m_dragStart.x()) + 1, height())));
    m_band->setVisible(std::abs(x - m_dragStart.x()) >= kLeastDrag);
}

void DailyPlot::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // Cleared before the click test, so that a mere click ends the drag as well.
    m_dragging = false;
    m_band->hide();
    const int x = event->position().toPoint().x();
    if (std::abs(x - m_dragStart.x()) < kLeastDrag)
        return;
    const DailyGraph graph = Graph();
    // Mouse places are pixels and the graph is laid out in twips, hence the factor. Both end rows
    // are included: a drag from row 10 to row 14 emits 10 and 15.
    const int a = graph.RowAt(std::min(x, m_dragStart.x()) * double(kTwipsPerPixel));
    const int b = graph.RowAt(std::max(x, m_dragStart.x()) * double(kTwipsPerPixel));
    emit RangeDragged(a, b + 1);
}

} // namespace quilvan
