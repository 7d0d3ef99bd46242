// make_legacy_samples DATAFILE FOLDER
//
// Writes the legacy sample files of resources/samples/ from a data file
// (resources/default.in): the same watershed and weather in the engine's older
// layout, so that converting them gives the data file back.
//
//   forest-crlf.set  CR LF line ends, weather in inch, kJ/m2, pascal,
//                    farenheit and km/hour
//   forest-bare.set  lone LF line ends, weather in the default units
#include "common/error.h"
#include "common/file_io.h"
#include "data/data_file.h"
#include "data/input_data_set.h"
#include "legacy_writer.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

using namespace quilvan;

namespace {

struct Sample {
    std::string_view fileName;
    const legacy::LegacyFormat& format;
};

const Sample kSamples[] = {{"forest-crlf.set", legacy::kOtherUnitsCrLf},
                           {"forest-bare.set", legacy::kDefaultUnitsBare}};

std::expected<void, Error> Run(const std::string& dataFile, const std::string& folder)
{
    InputDataSet dataSet;
    const auto climateLines = ReadDataFile(dataFile, dataSet);
    if (!climateLines)
        return std::unexpected(climateLines.error());
    const auto block = legacy::FirstWeatherBlock(dataSet, *climateLines);
    if (!block)
        return std::unexpected(Error{dataFile, 0, block.error()});
    for (const Sample& sample : kSamples) {
        const auto bytes = legacy::LegacyFile(dataSet, {&*block, 1}, sample.format);
        if (!bytes)
            return std::unexpected(Error{dataFile, 0, bytes.error()});
        const std::string path = (std::filesystem::path(folder) / sample.fileName).string();
        if (const auto written = WriteFileAtomically(path, *bytes); !written)
            return std::unexpected(written.error());
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_legacy_samples DATAFILE FOLDER\n";
        return 2;
    }
    if (const auto done = Run(argv[1], argv[2]); !done) {
        std::cerr << "make_legacy_samples: " << done.error().Message() << '\n';
        return 2;
    }
    return 0;
}
