#pragma once

#include "common/error.h"
#include "legacy/conversion_progress.h"
#include "legacy/legacy_input.h"

#include <array>
#include <cstdint>
#include <expected>
#include <string>

namespace quilvan {

// At most this many soil water values (and potentials) in one legacy layer.
inline constexpr int kMaxLegacySoilValues = 51;

// One soil layer of a legacy file, held while it is converted.
struct LegacySoilLayer {
    std::string title;
    std::int16_t n = 0; // soil water values and potentials in the layer
    std::int16_t k = 0; // conductivity increments
    double porosity = 0;
    double saturatedConductivity = 0;
    double residualWater = 0;
    std::array<double, 5> extra{};
    double exponent = 0;
    std::array<double, kMaxLegacySoilValues> soilWater{};
    std::array<double, kMaxLegacySoilValues> soilWaterPotential{};
};

// The misc block: a title and 49 values, read in one run and written on
// eleven lines of these sizes (the data file's lines 11 to 21).
inline constexpr std::array<int, 11> kMiscLineSizes = {5, 5, 5, 4, 2, 2, 2, 7, 4, 6, 7};
inline constexpr int kMiscValueCount = 49;
struct LegacyMiscBlock {
    std::string title;
    std::array<double, kMiscValueCount> values{};
};

// Converts the parameter part: the watershed header, the soil layers and the
// misc block, appending the data file's lines 1 to 21 (each ending CR LF) to
// output and reporting progress from 2 to 20 + 20 / M. Leaves the input at
// the first item of the weather part. Refuses, with an Error naming the input
// file and line, input that ends too soon, a whole number beyond 16 bits, n
// above 51 and a misc count of 0; output may then hold part of the lines.
std::expected<void, Error> ConvertParameterPart(LegacyInput& input, std::string& output, LineEndStyle style,
                                                ConversionProgress& progress);

} // namespace quilvan
