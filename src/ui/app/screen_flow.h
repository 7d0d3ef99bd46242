#pragma once

#include "kit/flow_window.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace quilvan {

class ClimateGrid;
class ConversionDialog;
class DailyWindow;
class Dialogs;
class GraphWindow;
class SimulationWindow;
struct Session;

// The one place that creates and destroys the program's windows, in the order
// a cycle runs: main window, page 1, page 2, ... One page is open at a time;
// each is created when shown and destroyed when left. Closing the last open
// window through its frame ends the program.
class ScreenFlow : public QObject {
    Q_OBJECT
public:
    // endProgram runs once when the program is to end (the real program
    // quits its event loop; tests record it).
    ScreenFlow(Session& session, Dialogs& dialogs, std::function<void()> endProgram);
    ~ScreenFlow() override;

    void Start();

    // The window the flow shows now (null once the program has ended).
    FlowWindow* CurrentWindow() const { return m_current; }
    // The graph window, once it has been shown (it is then only hidden).
    GraphWindow* Graph() const;
    // The station import window, while it is open.
    FlowWindow* StationImport() const { return m_stationImport; }
    // The model options window, while it is open.
    FlowWindow* ModelOptions() const { return m_modelOptions; }
    // The daily view, while it is open.
    DailyWindow* Daily() const;

private:
    void ShowMainWindow();
    void ShowConversionDialog();
    void ShowConversionProgress(const QString& inputPath, const QString& outputPath);
    void CloseConversion();
    void ShowWatershedPage();
    void ShowCanopyPage();
    void ShowSoilLayersPage();
    void ShowSoilWaterPage();
    void ShowClimateGrid();
    void ShowStationImport(ClimateGrid* grid);
    void ShowModelOptions(ClimateGrid* grid);
    // Shows window beside the grid, which waits until it is gone.
    void ShowBesideGrid(FlowWindow* window, ClimateGrid* grid);
    void StartSimulation(ClimateGrid* grid);
    void ShowResults(SimulationWindow* window);
    void ShowGraph();
    void ShowDaily();
    void PlotRow(int row);
    void Restart();

    // Shows next in place of the current window, which is destroyed.
    void Replace(FlowWindow* next);
    void Watch(FlowWindow* window);
    void ClosedByUser(FlowWindow* window);
    // After a window the program hid itself: ends the program when none of
    // its windows is left on the screen.
    void EndIfNoWindowLeft();
    void EndProgram();

    Session& m_session;
    Dialogs& m_dialogs;
    std::function<void()> m_endProgram;
    QPointer<FlowWindow> m_current;
    QPointer<FlowWindow> m_graph;
    QPointer<FlowWindow> m_daily;
    // Beside the main window: hidden, not destroyed, while a conversion runs.
    QPointer<ConversionDialog> m_conversion;
    QPointer<FlowWindow> m_conversionProgress;
    QPointer<FlowWindow> m_stationImport;
    QPointer<FlowWindow> m_modelOptions;
    bool m_ended = false;
};

} // namespace quilvan
