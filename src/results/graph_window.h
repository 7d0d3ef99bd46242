#pragma once

#include "budget/budget_quantity.h"
#include "kit/flow_window.h"

#include <QString>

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

    // Draws the legend stroke and the curve of a quantity; BALANCE draws nothing.
    void PlotQuantity(BudgetQuantity quantity);
    // Hides the window and shows it again with an empty frame.
    void Clear();
    // Hides the window; the next showing starts with an empty frame.
    void CloseGraph();

    // The quantities plotted since the frame was last erased, in order.
    const std::vector<BudgetQuantity>& Curves() const { return m_curves; }

    // A text of the frame as it is drawn: x of its left edge and the y the
    // middle of its digits stands on, in twips.
    struct PlacedText {
        QString text;
        double x = 0;
        double centreY = 0;
    };
    // The axis labels, each level with the tick of its value: the left ones
    // from the top down, then the right ones.
    std::vector<PlacedText> LeftLabels() const;
    std::vector<PlacedText> RightLabels() const;
    // The y of every left and right tick, from the top down.
    std::vector<double> LeftTicks() const;
    std::vector<double> RightTicks() const;
    // "(cm)": the unit of the values, as the engine output names it; empty
    // when it names none.
    QString UnitCaption() const;

signals:
    // "Close" hid the window.
    void ClosedByItsButton();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void DrawFrame(QPainter& painter) const;
    void DrawQuantity(QPainter& painter, BudgetQuantity quantity) const;

    const Session& m_session;
    std::vector<BudgetQuantity> m_curves;
};

} // namespace quilvan
