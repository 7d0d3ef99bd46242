/*
 * Carries a legacy file through memory in one pass: the bytes are read, their line-end style is
 * decided once, and the parameter and weather parts then take turns on one LegacyInput and append
 * to one output string.
 */
#include "legacy/legacy_converter.h"

#include "common/file_io.h"
#include "common/text.h"
#include "legacy/legacy_input.h"
#include "legacy/legacy_parameters.h"
#include "legacy/try_read.h"

namespace quilvan {

std::expected<std::string, Error> ConvertLegacyBytes(const std::string& inputPath, std::string_view bytes,
                                                     const WeatherUnits& units, ConversionProgress& progress)
{
    bytes = SkipByteOrderMark(bytes);
    QUILVAN_TRY(style, DetectLineEndStyle(inputPath, bytes));
    LegacyInput input(inputPath, bytes);
    std::string output;
    // A day's record (59 bytes) is about 1.6 times its legacy fields.
    output.reserve(2 * bytes.size() + 4096);
    // Must run before the weather part, which starts reading at the position left here and appends
    // after these lines.
    QUILVAN_TRY(parameters, ConvertParameterPart(input, output, *style, progress));
    QUILVAN_TRY(weather, ConvertWeatherPart(input, output, *style, units, progress));
    return output;
}

std::expected<void, Error> ConvertLegacyFile(const std::string& inputPath, const std::string& outputPath,
                                             const WeatherUnits& units, ConversionProgress& progress)
{
    progress.SetOperation("Opening input and output files...");
    QUILVAN_TRY(bytes, ReadWholeFile(inputPath));
    // The conversion's LegacyInput only views these bytes, so the buffer has to live until the
    // call returns.
    QUILVAN_TRY(output, ConvertLegacyBytes(inputPath, *bytes, units, progress));
    return WriteFileAtomically(outputPath, *output);
}

} // namespace quilvan
