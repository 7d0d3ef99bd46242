#pragma once

#include "common/error.h"
#include "legacy/conversion_progress.h"
#include "legacy/legacy_weather.h"

#include <expected>
#include <string>
#include <string_view>

namespace quilvan {

// Converts the legacy input file at inputPath into a data file at outputPath,
// the weather data from the given units into the system's own. Reports
// "Opening input and output files..." first and the converter's operations
// and percentages after it; the caller reports completion. Every line written
// ends in CR LF.
//
// The whole data file is built in memory and written through a temporary
// file beside the output, renamed over it only when the conversion succeeded:
// a failed conversion leaves no partial file, and a file already at
// outputPath stays as it was. The Error names the input file, the line and
// what was expected there, or the output file when it cannot be written.
std::expected<void, Error> ConvertLegacyFile(const std::string& inputPath, const std::string& outputPath,
                                             const WeatherUnits& units, ConversionProgress& progress);

// The conversion of bytes already read (inputPath only names them in an
// Error): the data file's bytes, or the Error.
std::expected<std::string, Error> ConvertLegacyBytes(const std::string& inputPath, std::string_view bytes,
                                                     const WeatherUnits& units, ConversionProgress& progress);

} // namespace quilvan
