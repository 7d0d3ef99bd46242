#pragma once

#include "input/field_reader.h"
#include "processes/model_types.h"

#include "data/data_file.h"

#include <optional>

namespace quilvan {

// One climate block as the model's year: month lengths, start month and
// one complete day of weather per day of the year, with missing and
// out-of-range values filled and one warning per column.
std::optional<ClimateSeries> ReadClimate(FieldReader& reader, const ClimateBlockRows& block);

} // namespace quilvan
