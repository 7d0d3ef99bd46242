#pragma once

#include "budget/daily_graph.h"

#include <QPoint>
#include <QWidget>

#include <functional>

class QRubberBand;

namespace quilvan {

// The daily view's picture: draws the graph its owner describes for the
// widget's size and font, and lets a drag across it choose a range of days.
class DailyPlot : public QWidget {
    Q_OBJECT
public:
    // graph gives the picture for a look (the widget's size and font).
    explicit DailyPlot(std::function<DailyGraph(const DailyGraphLook&)> graph, QWidget* parent = nullptr);

    // The look of the widget as it stands, in twips.
    DailyGraphLook Look() const;
    DailyGraph Graph() const { return m_graph(Look()); }

signals:
    // The rows [first, last) under a drag across the plot.
    void RangeDragged(int first, int last);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<DailyGraph(const DailyGraphLook&)> m_graph;
    QRubberBand* m_band = nullptr;
    QPoint m_dragStart;
    bool m_dragging = false;
};

} // namespace quilvan
