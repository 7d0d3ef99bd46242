#pragma once

#include "data/input_data_set.h"

#include <QString>

namespace quilvan {

// The note under the budget table on what its rows mean in a run with the
// model section's processes: ROOT UPTAKE 2 over layers 2..n with roots in
// every layer, DRAINAGE with capillary rise from a water table. run is the
// data set the run read; the note is empty when its rows mean what they
// always did.
QString ModelBudgetNote(const InputDataSet& run);

} // namespace quilvan
