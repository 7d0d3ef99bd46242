#pragma once

#include "data/input_data_set.h"

#include <QString>

#include <vector>

class QWidget;

namespace quilvan {

class Dialogs;
struct Session;

// The action of "Simulation...": produces the engine input beside the
// program, as a byte copy of the data file the cycle started from or by
// writing the data set with the grid's day rows and further climate blocks
// (the session's data set keeps its blocks as read), offering on the way to
// save the edited data set. A No to "Have you changed any data?" while the
// grid holds editedCells edits asks whether to use them: a copy of the file
// would run without them. Returns false, after telling the user why, when the
// engine input could not be produced; the climate grid then stays open.
bool PrepareEngineInput(Session& session, Dialogs& dialogs, QWidget* grid,
                        const std::vector<ClimateRow>& dayRows,
                        const std::vector<ClimateBlockTexts>& furtherBlocks, int editedCells);

// The file the save window proposes: the data file the cycle started from,
// except the program's own default.in, whose name is then proposed in the
// folder the user last opened or saved a data file in, else the home folder.
QString ProposedSaveName(const Session& session);

} // namespace quilvan
