// Saves a picture of each window, as the program draws it, for a look beside
// the designed places: window_shots DATAFILE OUTFOLDER [ENGINEOUTPUT]
#include "app/main_window.h"
#include "budget/engine_output.h"
#include "convert/conversion_dialog.h"
#include "convert/conversion_progress_window.h"
#include "kit/dialogs.h"
#include "kit/look.h"
#include "kit/save_window.h"
#include "kit/session.h"
#include "pages/canopy_page.h"
#include "pages/climate_grid.h"
#include "pages/soil_layers_page.h"
#include "pages/soil_water_page.h"
#include "pages/watershed_page.h"
#include "results/graph_window.h"
#include "results/simulation_window.h"
#include "results/water_budget_window.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

using namespace quilvan;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: window_shots DATAFILE OUTFOLDER [ENGINEOUTPUT]\n");
        return 2;
    }
    InstallLook();
    Session session;
    session.Values.Mode = StartMode::DataFile;
    session.Values.DataFilePath = argv[1];
    QtDialogs dialogs;
    const QDir out(QString::fromLocal8Bit(argv[2]));
    auto save = [&](QWidget& window, const char* name) {
        window.show();
        QApplication::processEvents();
        window.grab().save(out.filePath(QString::fromLatin1(name) + ".png"));
    };
    MainWindow main(session, dialogs);
    save(main, "frmInput1");
    ConversionDialog conversion(QString::fromStdString(session.ProgramFolderPath), dialogs);
    save(conversion, "QuilConvertForm");
    ConversionProgressWindow progress(
        "/data/legacy/watershed.set", "/data/watershed.in", [] { return WeatherUnits{}; }, dialogs);
    save(progress, "ConvProgForm");
    WatershedPage page1(session, dialogs);
    if (auto loaded = page1.Load(); !loaded) {
        std::fprintf(stderr, "%s\n", loaded.error().Message().c_str());
        return 2;
    }
    save(page1, "frmData");
    CanopyPage page2(session.DataSet, dialogs);
    page2.Load();
    save(page2, "frmData2");
    SoilLayersPage page3(session, dialogs);
    page3.Load();
    save(page3, "frmData3");
    session.Values.ActiveLayerCount = 2;
    SoilWaterPage page4(session, dialogs);
    page4.Load();
    save(page4, "frmData4");
    ClimateGrid grid(session, dialogs);
    grid.Load();
    save(grid, "frmClim");
    grid.PlaceCellEditor();
    save(grid, "frmClim-editing");
    SimulationWindow simulation(session, dialogs);
    save(simulation, "frmRuntime");
    SaveWindow saveWindow(nullptr, QString::fromLocal8Bit(argv[1]));
    save(saveWindow, "frmSave");
    if (argc == 4) {
        auto output = ReadEngineOutput(argv[3]);
        if (!output) {
            std::fprintf(stderr, "%s\n", output.error().Message().c_str());
            return 2;
        }
        session.Entries = output->entries;
        session.Scale = output->scale;
        WaterBudgetWindow budget(session, dialogs);
        budget.Load();
        save(budget, "frmWater");
        GraphWindow graph(session);
        for (const int r : {1, 12, 5, 16, 10, 13})
            graph.PlotQuantity(r);
        save(graph, "frmGraph");
    }
    return 0;
}
