#pragma once

#include "batch/batch_command.h"
#include "batch/calibrate_model.h"
#include "batch/field_ranges.h"

#include "calibrate/comparison.h"
#include "calibrate/objectives.h"
#include "calibrate/observed_series.h"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan::batch {

struct CalibrateOptions {
    std::string dataFile;
    std::string observed;
    std::vector<SlotRange> fits;
    Objective objective = Objective::Kge;
    Target target;
    std::string targetName = "drainage";
    std::optional<SeriesPeriod> period; // by default the observed series'
    SeriesUnit unit = SeriesUnit::Cm;
    std::size_t maxRuns = 2000;
    std::uint64_t seed = 1;
    int chains = 4;
    int threads = 0; // 0: one per usable core
    std::string outDir;
};

// The options that take one value, in the order of the usage.
inline constexpr std::array<std::string_view, 10> kCalibrateValueOptions = {
    "--observed", "--objective", "--target", "--period", "--units",
    "--max-runs", "--seed",      "--chains", "-j",       "--out"};

// The command line as given, before its values are checked.
struct CalibrateWords {
    std::string dataFile;
    std::vector<std::string> fits;
    std::array<std::optional<std::string>, kCalibrateValueOptions.size()> values; // as kCalibrateValueOptions
};

// DATA.in and the options, declared on the calibrate command with their help.
void DeclareCalibrateOptions(CLI::App& command, CalibrateWords& words);

// The options the words give, or the first of them that cannot be.
std::expected<CalibrateOptions, Failure> CheckCalibrateOptions(const CalibrateWords& words);

} // namespace quilvan::batch
