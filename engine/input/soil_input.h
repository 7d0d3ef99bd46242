#pragma once

#include "input/field_reader.h"
#include "processes/model_types.h"

#include "data/input_data_set.h"

namespace quilvan {

// The soil column: the layer count, each layer's thickness, retention curve,
// porosity, field capacity, initial water and conductivity, the residual
// water, the conductivity exponent and the sub-steps a day. False when a
// value stopped the run (the reader holds the failure).
bool ReadSoilLayers(FieldReader& reader, const InputDataSet& ds, ModelParameters& p);

} // namespace quilvan
