#pragma once

#include "budget/budget_quantity.h"
#include "budget/graph_geometry.h"
#include "kit/flow_window.h"

#include <QString>

#include <vector>

class QMenu;

namespace quilvan {

struct Session;
class Dialogs;

// frmGraph: the budget quantities over the twelve simulated months on one
// frame with two axes, the left one for the water flows scaled to the largest
// monthly precipitation or total ET, the right one (dashed) for the stores
// and the smaller flows. Each press of a quantity button adds a curve; Clear
// wipes them. The window is made once and then only hidden and shown. Its
// context menu copies the picture or saves it as PNG or SVG, at the window's
// size or twice it.
//
// It plots the year the budget window shows; with "All years" there, the
// annual values against the years.
class GraphWindow : public FlowWindow {
    Q_OBJECT
public:
    GraphWindow(const Session& session, Dialogs& dialogs);

    // Draws the legend stroke and the curve of a quantity; BALANCE draws nothing.
    void PlotQuantity(BudgetQuantity quantity);
    // Hides the window and shows it again with an empty frame.
    void Clear();
    // Hides the window; the next showing starts with an empty frame.
    void CloseGraph();

    // The quantities plotted since the frame was last erased, in order.
    const std::vector<BudgetQuantity>& Curves() const { return m_curves; }

    // What the window shows now, frame and curves; the exports draw the same.
    GraphPicture Picture() const;
    // "(cm)": the unit of the values, as the engine output names it; empty
    // when it names none.
    QString UnitCaption() const;

    // The menu a right click brings up.
    QMenu* ContextMenu() const { return m_menu; }
    // Puts the picture on the clipboard.
    void CopyPicture();
    // Asks for a file and saves the picture there at factor times the
    // window's size (1 or 2).
    void SavePictureAs(int factor);

signals:
    // "Close" hid the window.
    void ClosedByItsButton();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    const Session& m_session;
    Dialogs& m_dialogs;
    std::vector<BudgetQuantity> m_curves;
    QMenu* m_menu = nullptr;
};

} // namespace quilvan
