/*
 * Leads the user through the program one window at a time, from the main window over the input
 * pages to the climate grid. Each Show step builds a fresh window on the shared session, connects
 * its signals to the neighbouring steps and hands it to Replace, which makes it m_current and
 * retires the one before. Input pages are loaded before they are shown. A close by the user ends
 * the program unless another flow window is still visible, and EndProgram does its work only once.
 */
#include "app/screen_flow.h"

#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/session.h"
#include "pages/canopy_page.h"
#include "pages/climate_grid.h"
#include "pages/soil_layers_page.h"
#include "pages/soil_water_page.h"
#include "pages/watershed_page.h"

#include <QApplication>

namespace quilvan {

ScreenFlow::ScreenFlow(Session& session, Dialogs& dialogs, std::function<void()> endProgram)
    : m_session(session), m_dialogs(dialogs), m_endProgram(std::move(endProgram))
{
}

ScreenFlow::~ScreenFlow()
{
    // Deleted at once, since deleteLater needs an event loop that still runs. After EndProgram the
    // pointer is null, and deleting null does nothing.
    delete m_current.data();
}

void ScreenFlow::Start()
{
    ShowMainWindow();
}

void ScreenFlow::ShowMainWindow()
{
    auto* window = new MainWindow(m_session, m_dialogs);
    connect(window, &MainWindow::StartChosen, this, &ScreenFlow::ShowWatershedPage);
    connect(window, &MainWindow::ExitConfirmed, this, &ScreenFlow::EndProgram);
    Replace(window);
}

void ScreenFlow::ShowWatershedPage()
{
    auto* page = new WatershedPage(m_session);
    if (const auto loaded = page->Load(); !loaded) {
        // A file the reader refuses must not bring the program down: back to
        // a fresh main window, with the data set as it was.
        delete page;
        // The main window must be in place before the message, which takes m_current as its
        // parent.
        ShowMainWindow();
        m_dialogs.Tell(m_current, QStringLiteral("Quilvan"),
                       QStringLiteral("The data file cannot be used:\n\n") + ToQt(loaded.error().Message()),
                       Dialogs::Icon::Exclamation);
        return;
    }
    connect(page, &WatershedPage::ContinueChosen, this, &ScreenFlow::ShowCanopyPage);
    Replace(page);
}

void ScreenFlow::ShowCanopyPage()
{
    auto* page = new CanopyPage(m_session.DataSet);
    page->Load();
    connect(page, &CanopyPage::BackChosen, this, &ScreenFlow::ShowWatershedPage);
    connect(page, &CanopyPage::ContinueChosen, this, &ScreenFlow::ShowSoilLayersPage);
    Replace(page);
}

void ScreenFlow::ShowSoilLayersPage()
{
    auto* page = new SoilLayersPage(m_session, m_dialogs);
    page->Load();
    connect(page, &SoilLayersPage::BackChosen, this, &ScreenFlow::ShowCanopyPage);
    connect(page, &SoilLayersPage::ContinueChosen, this, &ScreenFlow::ShowSoilWaterPage);
    Replace(page);
}

void ScreenFlow::ShowSoilWaterPage()
{
    auto* page = new SoilWaterPage(m_session, m_dialogs);
    page->Load();
    connect(page, &SoilWaterPage::BackChosen, this, &ScreenFlow::ShowSoilLayersPage);
    connect(page, &SoilWaterPage::ContinueChosen, this, &ScreenFlow::ShowClimateGrid);
    Replace(page);
}

void ScreenFlow::ShowClimateGrid()
{
    auto* grid = new ClimateGrid(m_session, m_dialogs);
    grid->Load();
    connect(grid, &ClimateGrid::SimulationChosen, this, &ScreenFlow::HandOverToSimulation);
    Replace(grid);
}

void ScreenFlow::HandOverToSimulation()
{
    // The simulation run comes next. Until it exists, the grid stays open.
}

void ScreenFlow::Replace(FlowWindow* next)
{
    FlowWindow* previous = m_current;
    m_current = next;
    Watch(next);
    // The next window is up before the previous one is hidden, so the flow always has a window on
    // screen while it switches.
    next->show();
    if (previous) {
        // Hidden and deleted, never closed: a close is the user's own.
        previous->hide();
        // A page's own signal often leads here and is still being delivered, so the page may only
        // be deleted once control is back in the event loop.
        previous->deleteLater();
    }
}

void ScreenFlow::Watch(FlowWindow* window)
{
    connect(window, &FlowWindow::ClosedByUser, this, [this, window] { ClosedByUser(window); });
}

void ScreenFlow::ClosedByUser(FlowWindow* window)
{
    // Cleared so that nothing later uses or deletes a window already due for deletion. The search
    // below skips this window, which can still count as visible while its close is handled.
    if (window == m_current)
        m_current = nullptr;
    window->deleteLater();
    // Windows beside the flow (none yet besides the current one) keep the
    // program running while any of them is visible.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != window && widget->isVisible() && qobject_cast<FlowWindow*>(widget))
            return;
    EndProgram();
}

void ScreenFlow::EndProgram()
{
    // Both a confirmed exit and a closed window lead here; the flag keeps the callback from
    // running twice.
    if (m_ended)
        return;
    m_ended = true;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<FlowWindow*>(widget)) {
            widget->hide();
            widget->deleteLater();
        }
    m_current = nullptr;
    if (m_endProgram)
        m_endProgram();
}

} // namespace quilvan
