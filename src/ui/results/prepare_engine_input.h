#pragma once

#include "data/input_data_set.h"

#include <vector>

class QWidget;

namespace quilvan {

class Dialogs;
struct Session;

// The action of "Simulation...": produces the engine input beside the
// program, as a byte copy of the data file the cycle started from or by
// writing the data set with the grid's day rows and further climate blocks
// (the session's data set keeps its blocks as read), offering on the way to
// save the edited data set. Returns false, after telling the user why, when the
// engine input could not be produced; the climate grid then stays open.
bool PrepareEngineInput(Session& session, Dialogs& dialogs, QWidget* grid,
                        const std::vector<ClimateRow>& dayRows,
                        const std::vector<ClimateBlockTexts>& furtherBlocks);

} // namespace quilvan
