#pragma once

#include "budget/budget_quantity.h"
#include "kit/flow_window.h"

#include <vector>

class QPainter;

namespace quilvan {

struct Session;

// frmGraph: the budget quantities over the twelve simulated months on one
// frame with two axes, the left one for the water flows scaled to the largest
// monthly precipitation or total ET, the right one (dashed) for the stores
// and the smaller flows. Each press of a quantity button adds a curve; Clear
// wipes them. The window is made once and then only hidden and shown.
class GraphWindow : public FlowWindow {
    Q_OBJECT
public:
    explicit GraphWindow(const Session& session);

    // Draws the legend stroke and the curve of quantity r (1..16).
    void PlotQuantity(int r);
    // Hides the window and shows it again with an empty frame.
    void Clear();
    // Hides the window; the next showing starts with an empty frame.
    void CloseGraph();

    // The quantities plotted since the frame was last erased, in order.
    const std::vector<int>& Curves() const { return m_curves; }

signals:
    // "Close" hid the window.
    void ClosedByItsButton();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void DrawFrame(QPainter& painter) const;
    void DrawQuantity(QPainter& painter, int r) const;

    const Session& m_session;
    std::vector<int> m_curves;
};

} // namespace quilvan
