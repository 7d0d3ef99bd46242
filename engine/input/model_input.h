#pragma once

#include "input/diagnostics.h"
#include "processes/model_types.h"

#include "data/input_data_set.h"

#include <array>
#include <expected>
#include <string>
#include <vector>

namespace quilvan {

// At most this many climate blocks are run (E404 above).
inline constexpr int kMaxSimulatedYears = 200;

// Interprets the data set as the engine's input, one ModelInput per climate
// block in file order (the parameters are the same but for the leaf dates,
// which are fitted to each year's length). Each text is read strictly (N/A,
// empty and anything not wholly a finite number count as missing), missing
// values get their documented defaults with a warning, and a value outside
// its valid range stops the run with a failure naming the field, the layer,
// the value and the range. With several blocks, a message about a block's
// weather begins with the block's number and title. climateLineCount is the
// count the data file reader returned.
std::expected<std::vector<ModelInput>, EngineFailure>
ReadModelYears(const InputDataSet& dataSet, int climateLineCount, Diagnostics& diagnostics);

class NumberMemo;

// The climate blocks as the model reads them, read once for many runs that
// change only parameters (a sweep's rows): the years up to the first block
// that could not be read, that block's failure, and the count of blocks.
struct ModelClimate {
    std::vector<ClimateSeries> years;
    std::optional<EngineFailure> failure;
    std::size_t blockCount = 0;
};
ModelClimate ReadModelClimate(const InputDataSet& dataSet, int climateLineCount, Diagnostics& diagnostics);

// ReadModelYears with the climate read before: the same years, or the same
// failure, as from the data set itself. The climate's warnings are the ones
// ReadModelClimate gave. numbers, if given, keeps the parameters' numbers
// for the next call on the same data set.
std::expected<std::vector<ModelInput>, EngineFailure> ReadModelYears(const InputDataSet& dataSet,
                                                                     const ModelClimate& climate,
                                                                     Diagnostics& diagnostics,
                                                                     NumberMemo* numbers = nullptr);

// The first year alone: the parameters and climate block 1.
std::expected<ModelInput, EngineFailure> ReadModelInput(const InputDataSet& dataSet, int climateLineCount,
                                                        Diagnostics& diagnostics);

// "climate block 2 "De Bilt 1962": ", what a message about one of several
// years begins with (block is 1-based).
std::string ClimateBlockPlace(int block, std::string_view title);

} // namespace quilvan
