/*
 * Runs the program's windows as a chain: a Show method builds a window, connects its signals to
 * the next steps and hands it to Replace, which shows it and disposes of the one before. Data
 * passes from page to page through the shared session. The conversion, import, options, graph and
 * daily windows stand beside the current one, in QPointers that turn null when a window is
 * deleted. Each window goes through Watch, so a close by its frame reaches ClosedByUser, and the
 * program ends once no flow window is visible.
 */
#include "app/screen_flow.h"

#include "app/main_window.h"
#include "budget/budget_table.h"
#include "budget/engine_output.h"
#include "common/file_io.h"
#include "conversion/conversion_dialog.h"
#include "conversion/conversion_progress_window.h"
#include "data/data_file.h"
#include "kit/dialogs.h"
#include "kit/qt_text.h"
#include "kit/session.h"
#include "pages/canopy_page.h"
#include "pages/climate_grid.h"
#include "pages/model_options_window.h"
#include "pages/soil_layers_page.h"
#include "pages/soil_water_page.h"
#include "pages/station_import_window.h"
#include "pages/watershed_page.h"
#include "results/daily_window.h"
#include "results/graph_window.h"
#include "results/prepare_engine_input.h"
#include "results/simulation_window.h"
#include "results/water_budget_window.h"
#include "station/station_climate.h"

#include <QApplication>
#include <QFile>

namespace quilvan {

// Session and dialogs are kept by reference, so both must outlive the flow.
ScreenFlow::ScreenFlow(Session& session, Dialogs& dialogs, std::function<void()> endProgram)
    : m_session(session), m_dialogs(dialogs), m_endProgram(std::move(endProgram))
{
}

// Deletes at once, since deleteLater would depend on an event loop that may have stopped. A window
// already gone reads as null, which delete ignores.
ScreenFlow::~ScreenFlow()
{
    delete m_current.data();
    delete m_graph.data();
    delete m_daily.data();
    delete m_conversion.data();
    delete m_conversionProgress.data();
    delete m_stationImport.data();
    delete m_modelOptions.data();
}

GraphWindow* ScreenFlow::Graph() const
{
    // The cast holds because ShowGraph is the only place that stores a window in m_graph.
    return static_cast<GraphWindow*>(m_graph.data());
}

DailyWindow* ScreenFlow::Daily() const
{
    return static_cast<DailyWindow*>(m_daily.data());
}

void ScreenFlow::Start()
{
    ShowMainWindow();
}

void ScreenFlow::ShowMainWindow()
{
    auto* window = new MainWindow(m_session, m_dialogs);
    // A start choice replaces this window, while the conversion dialog opens beside it.
    connect(window, &MainWindow::StartChosen, this, &ScreenFlow::ShowWatershedPage);
    connect(window, &MainWindow::ExitConfirmed, this, &ScreenFlow::EndProgram);
    connect(window, &MainWindow::ConvertChosen, this, &ScreenFlow::ShowConversionDialog);
    Replace(window);
}

void ScreenFlow::ShowConversionDialog()
{
    // While the progress window is up the dialog stays hidden behind it.
    if (m_conversionProgress) {
        m_conversionProgress->show();
        m_conversionProgress->raise();
        m_conversionProgress->activateWindow();
        return;
    }
    // Null on the first call and after CloseConversion; otherwise the hidden dialog is shown
    // again.
    if (!m_conversion) {
        m_conversion = new ConversionDialog(PathToQt(m_session.ResourceFolderPath()), m_dialogs);
        Watch(m_conversion);
        connect(m_conversion, &ConversionDialog::ConvertConfirmed, this, &ScreenFlow::ShowConversionProgress);
        connect(m_conversion, &ConversionDialog::Cancelled, this, &ScreenFlow::CloseConversion);
    }
    m_conversion->show();
    m_conversion->raise();
}

void ScreenFlow::ShowConversionProgress(const QString& inputPath, const QString& outputPath)
{
    // The units are read from the dialog when the progress window calls the function, not now.
    // Should the dialog be deleted by then, the QPointer is null and default units are returned.
    QPointer<ConversionDialog> dialog = m_conversion;
    auto* window = new ConversionProgressWindow(
        inputPath, outputPath, [dialog] { return dialog ? dialog->Units() : WeatherUnits{}; }, m_dialogs);
    m_conversionProgress = window;
    Watch(window);
    // Cancel closes the progress window alone; the dialog stays hidden with
    // its entries until the next "Convert-File...".
    connect(window, &ConversionProgressWindow::CancelChosen, this, [this, window] {
        window->hide();
        window->deleteLater();
        // The main window may have been closed in the meantime, which would make this the last one
        // on the screen.
        EndIfNoWindowLeft();
    });
    connect(window, &ConversionProgressWindow::Finished, this, &ScreenFlow::CloseConversion);
    window->show();
}

// Runs on the dialog's Cancelled and on the progress window's Finished, so one of the two windows
// may be absent. Deletion is deferred because the window that sent the signal is still executing.
void ScreenFlow::CloseConversion()
{
    for (FlowWindow* window : {static_cast<FlowWindow*>(m_conversion.data()), m_conversionProgress.data()})
        if (window) {
            window->hide();
            window->deleteLater();
        }
    // The objects live on until the event loop deletes them. Clearing the pointers now makes the
    // next ShowConversionDialog build a new dialog instead of showing one that is about to go.
    m_conversion = nullptr;
    m_conversionProgress = nullptr;
    EndIfNoWindowLeft();
}

void ScreenFlow::ShowWatershedPage()
{
    auto* page = new WatershedPage(m_session, m_dialogs);
    // Loading comes before the page is connected or shown, so a refused file never appears on the
    // screen and the page can be deleted directly.
    if (const auto loaded = page->Load(); !loaded) {
        // A file the reader refuses must not bring the program down: back to
        // a fresh main window, with the data set as it was.
        delete page;
        // This sets m_current to the new main window, which the message below then uses as its
        // parent.
        ShowMainWindow();
        m_dialogs.Tell(m_current, kQuilvanTitle,
                       QStringLiteral("The data file cannot be used:\n\n") + ToQt(loaded.error().Message()),
                       Dialogs::Icon::Exclamation);
        return;
    }
    connect(page, &WatershedPage::ContinueChosen, this, &ScreenFlow::ShowCanopyPage);
    Replace(page);
}

void ScreenFlow::ShowCanopyPage()
{
    auto* page = new CanopyPage(m_session.DataSet, m_dialogs);
    page->Load();
    // Back and Continue both build a new page that loads from the session. Whatever a page has not
    // stored there when it signals is lost with it.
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
    // The lambdas capture the grid that sends the signal. A connection ends with its sender, so
    // the pointer is valid whenever one of them runs.
    connect(grid, &ClimateGrid::SimulationChosen, this, [this, grid] { StartSimulation(grid); });
    connect(grid, &ClimateGrid::StationImportChosen, this, [this, grid] { ShowStationImport(grid); });
    connect(grid, &ClimateGrid::ModelOptionsChosen, this, [this, grid] { ShowModelOptions(grid); });
    Replace(grid);
}

void ScreenFlow::ShowStationImport(ClimateGrid* grid)
{
    if (m_stationImport) {
        m_stationImport->raise();
        m_stationImport->activateWindow();
        return;
    }
    auto* window = new StationImportWindow(m_session, m_dialogs);
    m_stationImport = window;
    ShowBesideGrid(window, grid);
    // Both outcomes are handled inside the window's own signal, so it is hidden now and deleted
    // only after control returns to the event loop.
    const auto close = [window] {
        window->hide();
        window->deleteLater();
    };
    connect(window, &StationImportWindow::Cancelled, this, close);
    connect(window, &StationImportWindow::Imported, this, [this, window, close] {
        // A refusal returns before the session's line count and import flag change, and leaves the
        // import window open for another try.
        const auto climate = ApplyClimateBlocks(m_session.DataSet, window->Blocks());
        if (!climate) {
            m_dialogs.Tell(window, kQuilvanTitle,
                           QStringLiteral("The station data cannot be used:\n\n") +
                               ToQt(climate.error().problem),
                           Dialogs::Icon::Exclamation);
            return;
        }
        // The range is optional; without one this step is skipped.
        if (const auto& range = window->TemperatureRange())
            ApplyTemperatureRange(m_session.DataSet, *range);
        m_session.Cycle.ClimateLineCount = static_cast<std::int16_t>(climate->climateLineCount);
        m_session.ClimateImported = true;
        close();
        // A grid made afresh: its rows, and a Year box for several years.
        ShowClimateGrid();
    });
}

void ScreenFlow::ShowModelOptions(ClimateGrid* grid)
{
    if (m_modelOptions) {
        m_modelOptions->raise();
        m_modelOptions->activateWindow();
        return;
    }
    auto* window = new ModelOptionsWindow(m_session, m_dialogs);
    m_modelOptions = window;
    ShowBesideGrid(window, grid);
    const auto close = [window] {
        window->hide();
        window->deleteLater();
    };
    // Accepted and Cancelled share one handler, as the flow reads nothing back from this window.
    connect(window, &ModelOptionsWindow::Cancelled, this, close);
    connect(window, &ModelOptionsWindow::Accepted, this, close);
}

void ScreenFlow::ShowBesideGrid(FlowWindow* window, ClimateGrid* grid)
{
    Watch(window);
    // The grid waits while the window is up, however it goes.
    grid->setEnabled(false);
    // Window and grid are deleted separately, so the handler must cope with a grid that has gone
    // first.
    QPointer<ClimateGrid> waiting = grid;
    // The window's own buttons and a close by its frame all end in deletion, so this one signal
    // covers every way out.
    connect(window, &QObject::destroyed, this, [waiting] {
        if (waiting)
            waiting->setEnabled(true);
    });
    window->show();
}

// When PrepareEngineInput returns false, the grid stays open and no simulation window is made.
void ScreenFlow::StartSimulation(ClimateGrid* grid)
{
    // Every write happens while the grid is open: its rows are the day lines.
    if (!PrepareEngineInput(m_session, m_dialogs, grid, grid->DayRows(), grid->FurtherBlocks(),
                            grid->EditedCellCount()))
        return;
    // What the engine reads, whichever way it was written or copied.
    m_session.RunDataSet = {};
    // A failed read could leave the data set partly filled, so it is emptied again. The simulation
    // window opens all the same.
    if (!ReadDataFile(m_session.EngineInputPath(), m_session.RunDataSet))
        m_session.RunDataSet = {};
    auto* window = new SimulationWindow(m_session, m_dialogs);
    window->Load();
    connect(window, &SimulationWindow::CancelChosen, this, &ScreenFlow::ShowClimateGrid);
    connect(window, &SimulationWindow::ViewResultsChosen, this, [this, window] { ShowResults(window); });
    Replace(window);
}

void ScreenFlow::ShowResults(SimulationWindow* window)
{
    // The output is read in full before the session is touched, so a failure leaves the years of
    // an earlier run in place.
    auto output = ReadEngineOutput(m_session.EngineOutputPath());
    if (!output) {
        // The results cannot be shown: say why and let the user go back.
        m_dialogs.Tell(window, kQuilvanTitle,
                       QStringLiteral("The results cannot be shown:\n\n") + ToQt(output.error().Message()),
                       Dialogs::Icon::Exclamation);
        window->OfferCancel();
        return;
    }
    // The windows below work from the session, so the new years and the selected year are set
    // before any of them is refreshed or built.
    m_session.Years = std::move(output->years);
    m_session.YearScales = std::move(output->scales);
    m_session.ShowYear(0);
    // A graph left showing from an earlier run draws these results now, and
    // a daily view shows this run's days, or closes when it cannot.
    if (m_graph)
        m_graph->update();
    // Clearing the pointer at once matters: otherwise ShowDaily could raise a window that is only
    // waiting to be deleted.
    if (m_daily && !Daily()->Load()) {
        m_daily->hide();
        m_daily->deleteLater();
        m_daily = nullptr;
    }
    auto* budget = new WaterBudgetWindow(m_session, m_dialogs);
    budget->Load();
    connect(budget, &WaterBudgetWindow::GraphChosen, this, &ScreenFlow::ShowGraph);
    connect(budget, &WaterBudgetWindow::DailyChosen, this, &ScreenFlow::ShowDaily);
    connect(budget, &WaterBudgetWindow::RowChosen, this, &ScreenFlow::PlotRow);
    connect(budget, &WaterBudgetWindow::RestartConfirmed, this, &ScreenFlow::Restart);
    // The graph plots the year the table shows.
    connect(budget, &WaterBudgetWindow::YearChosen, this, [this](int year) {
        // The session holds the selected year for all result windows, so it changes before the
        // graph and the daily view are told to follow.
        m_session.ShowYear(year);
        if (m_graph)
            m_graph->update();
        if (m_daily)
            Daily()->Follow();
    });
    Replace(budget);
}

void ScreenFlow::ShowGraph()
{
    if (!m_graph) {
        auto* graph = new GraphWindow(m_session, m_dialogs);
        m_graph = graph;
        Watch(graph);
        connect(graph, &GraphWindow::ClosedByItsButton, this, &ScreenFlow::EndIfNoWindowLeft);
    }
    m_graph->show();
    m_graph->raise();
}

void ScreenFlow::ShowDaily()
{
    if (!m_daily) {
        auto* daily = new DailyWindow(m_session, m_dialogs);
        // Only a view that has loaded is stored in m_daily. One that fails was neither watched nor
        // shown, so it can be deleted directly.
        if (const auto loaded = daily->Load(); !loaded) {
            delete daily;
            m_dialogs.Tell(m_current, kQuilvanTitle,
                           QStringLiteral("The daily values cannot be shown:\n\n") + loaded.error(),
                           Dialogs::Icon::Exclamation);
            return;
        }
        m_daily = daily;
        Watch(daily);
        // Unlike the graph, the daily view is deleted when closed, so opening it again loads the
        // daily values anew.
        connect(daily, &DailyWindow::ClosedByItsButton, this, [this, daily] {
            daily->deleteLater();
            EndIfNoWindowLeft();
        });
    }
    m_daily->show();
    m_daily->raise();
    m_daily->activateWindow();
}

void ScreenFlow::PlotRow(int row)
{
    // Table rows are numbered like the budget quantities, from 1. The range is tested before the
    // cast, so row 0 or a row past the last quantity is ignored, as is a quantity that has no
    // curve.
    if (row < 1 || row > kBudgetQuantityCount || !IsPlottable(static_cast<BudgetQuantity>(row)))
        return;
    // ShowGraph must run first, because it creates the window that Graph() returns; before that
    // Graph() may be null.
    ShowGraph();
    Graph()->PlotQuantity(static_cast<BudgetQuantity>(row));
}

void ScreenFlow::Restart()
{
    if (const auto written = WriteBudgetTable(m_session.AllYears(), kBudgetTableFileName); !written) {
        const auto answer = m_dialogs.Ask(
            m_current,
            {kQuilvanTitle,
             QStringLiteral("The table cannot be saved:\n\n") + ToQt(written.error().Message()) +
                 QStringLiteral("\n\nClick OK to return to the start of the program without it. Click "
                                "CANCEL to stay here."),
             Dialogs::Buttons::OkCancel, Dialogs::Icon::Exclamation});
        // Any answer but OK returns before the engine files are removed, so the user stays with
        // the results intact.
        if (answer != Dialogs::Answer::Ok)
            return;
    }
    // Reached only when the table has been saved or the user has agreed to go on without it.
    RemoveFileQuietly(m_session.EngineInputPath());
    RemoveFileQuietly(m_session.EngineOutputPath());
    RemoveFileQuietly(m_session.EngineDailyPath());
    // The graph window, if it is showing, stays with its curves.
    ShowMainWindow();
}

void ScreenFlow::Replace(FlowWindow* next)
{
    // Null for the first window, or when the user closed the current one while another window kept
    // the program running.
    FlowWindow* previous = m_current;
    m_current = next;
    Watch(next);
    // The next window is shown before the previous one is hidden, so the flow is never without a
    // visible window. The previous one is often still inside the signal that led here, hence the
    // deferred deletion.
    next->show();
    if (previous) {
        // Hidden and deleted, never closed: a close is the user's own.
        previous->hide();
        previous->deleteLater();
    }
}

// Call this once for each window: lambda connections are not checked for duplicates, so a second
// call would run ClosedByUser twice for one close.
void ScreenFlow::Watch(FlowWindow* window)
{
    connect(window, &FlowWindow::ClosedByUser, this, [this, window] { ClosedByUser(window); });
}

void ScreenFlow::ClosedByUser(FlowWindow* window)
{
    if (window == m_current)
        m_current = nullptr;
    // The graph window is made once and then only hidden.
    if (window != m_graph)
        window->deleteLater();
    // Windows beside the flow's current one (the conversion windows, the
    // graph) keep the program running while any of them is visible.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != window && widget->isVisible() && qobject_cast<FlowWindow*>(widget))
            return;
    // No other flow window is visible. The closing one was left out of the test because it may
    // still count as visible while its signal is handled.
    EndProgram();
}

void ScreenFlow::EndIfNoWindowLeft()
{
    // Only flow windows count, so another kind of top-level widget does not keep the program
    // running.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && qobject_cast<FlowWindow*>(widget))
            return;
    EndProgram();
}

void ScreenFlow::EndProgram()
{
    // Several paths lead here, and one may follow another before the event loop stops. The flag
    // makes m_endProgram run at most once.
    if (m_ended)
        return;
    m_ended = true;
    // This sweep takes in hidden windows too, such as a graph or a conversion dialog kept for
    // later use.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<FlowWindow*>(widget)) {
            widget->hide();
            widget->deleteLater();
        }
    // The window itself still exists until its deferred deletion, so the pointer is cleared by
    // hand and CurrentWindow gives null right away.
    m_current = nullptr;
    if (m_endProgram)
        m_endProgram();
}

} // namespace quilvan
