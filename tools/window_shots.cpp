// Saves a picture of each window, as the program draws it, for a look beside
// the designed places: window_shots DATAFILE OUTFOLDER [ENGINEOUTPUT]
// With QUILVAN_SHOT_ENGINE naming an engine that takes a while, the
// simulation window is also taken during and after a run of it; the
// conversion dialog's refusal of an unknown typed unit is taken with its
// message box (a picture of the whole screen). With an engine output, the
// results windows are taken with their context menus, and the graph's and
// the budget's exports are written beside the pictures; an output of several
// years adds the budget window and the graph of all of them.
#include "app/main_window.h"
#include "budget/budget_csv.h"
#include "budget/engine_output.h"
#include "conversion/conversion_dialog.h"
#include "conversion/conversion_progress_window.h"
#include "kit/dialogs.h"
#include "kit/look.h"
#include "kit/qt_text.h"
#include "kit/save_window.h"
#include "kit/session.h"
#include "pages/canopy_page.h"
#include "pages/climate_grid.h"
#include "pages/model_options_window.h"
#include "pages/soil_layers_page.h"
#include "pages/soil_water_page.h"
#include "pages/watershed_page.h"
#include "results/graph_drawing.h"
#include "results/graph_window.h"
#include "results/simulation_window.h"
#include "results/water_budget_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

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
    session.Cycle.Mode = StartMode::DataFile;
    session.Cycle.DataFilePath = argv[1];
    QtDialogs dialogs;
    const QDir out(QString::fromLocal8Bit(argv[2]));
    auto save = [&](QWidget& window, const char* name) {
        window.show();
        QApplication::processEvents();
        window.grab().save(out.filePath(QString::fromLatin1(name) + ".png"));
    };
    MainWindow main(session, dialogs);
    save(main, "frmInput1");
    ConversionDialog conversion(PathToQt(session.ProgramFolderPath), dialogs);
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
    session.Cycle.ActiveLayerCount = 2;
    SoilWaterPage page4(session, dialogs);
    page4.Load();
    save(page4, "frmData4");
    ClimateGrid grid(session, dialogs);
    grid.Load();
    save(grid, "frmClim");
    grid.PlaceCellEditor();
    save(grid, "frmClim-editing");
    ModelOptionsWindow modelOptions(session, dialogs);
    save(modelOptions, "frmModel");
    modelOptions.hide();
    SimulationWindow simulation(session, dialogs);
    save(simulation, "frmRuntime");
    const QByteArray engine = qgetenv("QUILVAN_SHOT_ENGINE");
    if (!engine.isEmpty()) {
        QTemporaryDir folder;
        Session run = session;
        run.ProgramFolderPath = PathFromQt(folder.path());
        QFile::copy(QString::fromLocal8Bit(engine), PathToQt(run.EngineProgramPath()));
        QFile::copy(QString::fromLocal8Bit(argv[1]), PathToQt(run.EngineInputPath()));
        SimulationWindow running(run, dialogs);
        running.show();
        QApplication::processEvents();
        QTimer::singleShot(700, &running,
                           [&] { running.grab().save(out.filePath("frmRuntime-running.png")); });
        running.RunEngine();
        save(running, "frmRuntime-after");
        // The refusal of a typed unit, box and dialog together.
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
        ConversionDialog refusing(PathToQt(session.ProgramFolderPath), dialogs);
        refusing.show();
        refusing.findChild<QLineEdit*>("Text1")->setText("/data/legacy/watershed.set");
        refusing.findChild<QLineEdit*>("Text2")->setText("/data/watershed.in");
        refusing.findChild<QComboBox*>("ComboPrecip")->setEditText("mm");
        QApplication::processEvents();
        QTimer::singleShot(700, &refusing, [&] {
            QApplication::primaryScreen()->grabWindow(0).save(out.filePath("QuilConvertForm-refusal.png"));
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        refusing.findChild<QPushButton*>("ConvertButton")->click();
    }
    SaveWindow saveWindow(nullptr, QString::fromLocal8Bit(argv[1]));
    save(saveWindow, "frmSave");
    if (argc == 4) {
        auto output = ReadEngineOutput(argv[3]);
        if (!output) {
            std::fprintf(stderr, "%s\n", output.error().Message().c_str());
            return 2;
        }
        session.Years = output->years;
        session.YearScales = output->scales;
        session.ShowYear(0);
        session.RunDataSet = session.DataSet;
        WaterBudgetWindow budget(session, dialogs);
        budget.Load();
        save(budget, "frmWater");
        if (session.YearCount() > 1) {
            // Several years: the table and the graph of them all.
            budget.ShowYear(Session::kAllYears);
            save(budget, "frmWater-all-years");
            session.ShowYear(Session::kAllYears);
            GraphWindow years(session, dialogs);
            using Q = BudgetQuantity;
            for (const Q quantity : {Q::Precipitation, Q::TotalEt, Q::Drainage, Q::SoilStorage})
                years.PlotQuantity(quantity);
            save(years, "frmGraph-all-years");
            years.hide();
            budget.ShowYear(0);
            session.ShowYear(0);
        }
        GraphWindow graph(session, dialogs);
        using Q = BudgetQuantity;
        for (const Q quantity :
             {Q::Precipitation, Q::TotalEt, Q::Transpiration, Q::SoilStorage, Q::SoilEvap, Q::Runoff})
            graph.PlotQuantity(quantity);
        save(graph, "frmGraph");
        // The context menus over the windows (pictures of the whole screen),
        // and the files the exports write.
        auto screenWithMenu = [&](QWidget& window, QMenu* menu, const char* name) {
            for (QWidget* other : QApplication::topLevelWidgets())
                if (other != &window)
                    other->hide();
            window.show();
            window.raise();
            menu->popup(window.mapToGlobal(QPoint(300, 150)));
            for (int i = 0; i < 20; ++i)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            QApplication::primaryScreen()->grabWindow(0).save(
                out.filePath(QString::fromLatin1(name) + ".png"));
            menu->hide();
        };
        screenWithMenu(graph, graph.ContextMenu(), "frmGraph-menu");
        for (const auto& [file, factor] :
             {std::pair{"graph-export.png", 1}, std::pair{"graph-export-2x.png", 2},
              std::pair{"graph-export.svg", 1}})
            if (auto saved =
                    SaveGraph(PathFromQt(out.filePath(file)), graph.Picture(), LookOfWindow(graph), factor);
                !saved)
                std::fprintf(stderr, "%s\n", saved.error().Message().c_str());
        screenWithMenu(budget, budget.ContextMenu(), "frmWater-menu");
        if (auto written =
                WriteBudgetCsv(std::span(&session.Entries, 1), PathFromQt(out.filePath("budget.csv")));
            !written)
            std::fprintf(stderr, "%s\n", written.error().Message().c_str());
    }
    return 0;
}
