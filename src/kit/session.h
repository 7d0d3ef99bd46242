#pragma once

#include "budget/engine_output_entries.h"
#include "budget/graph_scale.h"
#include "common/program_folder.h"
#include "data/input_data_set.h"

#include <string>

namespace quilvan {

// The single instances that live as long as the program. main makes one and
// hands it by reference to the screen flow and the windows; nothing else
// holds program-wide state.
struct Session {
    InputDataSet DataSet;
    // How the current cycle started and what its pages found on the way: the
    // start mode, the data file, the active layer and climate line counts,
    // the climate unit captions.
    SessionValues Cycle;
    // The last engine output read, and the graph scale computed from it.
    EngineOutputEntries Entries;
    GraphScale Scale;
    // Where default.in, the engine and its work files are found: the folder
    // of the running program (tests point it at a folder of their own).
    std::string ProgramFolderPath = ProgramFolder();

    std::string ProgramFile(const std::string& fileName) const
    {
        return FormProgramPath(ProgramFolderPath, fileName);
    }
    std::string EngineInputPath() const { return ProgramFile("datain.n1c"); }
    std::string EngineOutputPath() const { return ProgramFile("dataout.n1c"); }
    std::string EngineProgramPath() const { return ProgramFile(kEngineFileName); }
};

} // namespace quilvan
