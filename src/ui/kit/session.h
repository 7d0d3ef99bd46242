#pragma once

#include "budget/engine_output_entries.h"
#include "budget/graph_scale.h"
#include "kit/qt_text.h"
#include "kit/work_folder.h"

#include "common/program_folder.h"
#include "data/input_data_set.h"

#include <memory>
#include <string>
#include <vector>

namespace quilvan {

// What the engine warned of on a run that succeeded: its lines as printed,
// and how many warnings they stand for.
struct EngineWarnings {
    std::vector<std::string> lines;
    int count = 0;
};

// How long a stopped engine has to end by itself before it is killed.
inline constexpr int kEngineStopGraceMs = 2000;

// The single instances that live as long as the program. main makes one and
// hands it by reference to the screen flow and the windows; nothing else
// holds program-wide state.
struct Session {
    InputDataSet DataSet;
    // How the current cycle started and what its pages found on the way: the
    // start mode, the data file, the active layer and climate line counts,
    // the climate unit captions.
    SessionValues Cycle;
    // The year of the last engine output shown, and the graph scale computed
    // from it.
    EngineOutputEntries Entries;
    GraphScale Scale;
    // Every year of the last engine output in order, with its scale, and the
    // year shown (0-based, or kAllYears). Without them Entries is the only year.
    static constexpr int kAllYears = -1;
    std::vector<EngineOutputEntries> Years;
    std::vector<GraphScale> YearScales;
    int ShownYear = 0;
    // The warnings of the run whose results these are.
    EngineWarnings Warnings;
    // The data set the engine read on that run (its input file read back),
    // for what the results mean: its model section's processes.
    InputDataSet RunDataSet;
    // Whether the data set's climate came from a station table since page 1
    // last read the data file: a copy of that file would run without it.
    bool ClimateImported = false;
    // Whether the model options window changed the data set's model section
    // since page 1 last read the data file: a copy of the file would run
    // without the change.
    bool ModelOptionsChanged = false;
    // The folder the user last opened or saved a data file in; empty at first.
    std::string LastDataFolder;
    // Where default.in, the engine and its work files are found: the folder
    // of the running program (tests point it at a folder of their own).
    std::string ProgramFolderPath = ProgramFolder();
    // The stop grace of the engine's runs (tests of a hung engine shorten it).
    int EngineStopGraceMs = kEngineStopGraceMs;

    int YearCount() const { return Years.empty() ? 1 : static_cast<int>(Years.size()); }
    bool AllYearsShown() const { return ShownYear == kAllYears && YearCount() > 1; }
    // Makes year (0-based) or kAllYears the one shown; Entries and Scale stay
    // at the last single year while all are shown.
    void ShowYear(int year)
    {
        if (year == kAllYears || (year >= 0 && year < static_cast<int>(Years.size()))) {
            ShownYear = year;
            if (year != kAllYears) {
                Entries = Years[static_cast<std::size_t>(year)];
                Scale = YearScales[static_cast<std::size_t>(year)];
            }
        }
    }
    // Every year, for table.dat.
    std::vector<EngineOutputEntries> AllYears() const
    {
        return Years.empty() ? std::vector<EngineOutputEntries>{Entries} : Years;
    }

    // default.in, the title picture, the samples: beside the program in a
    // build tree, else in the installed data folder.
    std::string ResourceFile(const std::string& fileName) const
    {
        return FormProgramPath(ResourceFolder(ProgramFolderPath), fileName);
    }
    std::string ResourceFolderPath() const { return ResourceFolder(ProgramFolderPath); }
    // The engine's files, in the folder this program claimed for them on
    // first use (WorkFolder).
    std::string WorkFile(const std::string& fileName) const
    {
        if (!m_work)
            m_work = WorkFolder::Claim(PathToQt(ProgramFolderPath));
        return FormProgramPath(PathFromQt(m_work->Path()), fileName);
    }
    std::string EngineInputPath() const { return WorkFile("datain.n1c"); }
    std::string EngineOutputPath() const { return WorkFile("dataout.n1c"); }
    // The engine's daily values of the run, for the daily view.
    std::string EngineDailyPath() const { return WorkFile("daily.csv"); }
    std::string EngineProgramPath() const { return EngineProgram(ProgramFolderPath); }

private:
    mutable std::shared_ptr<WorkFolder> m_work;
};

} // namespace quilvan
