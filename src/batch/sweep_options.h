#pragma once

#include "batch/batch_command.h"

#include <expected>
#include <optional>
#include <string>

namespace quilvan::batch {

struct SweepOptions {
    std::string dataFile;
    std::string plan;
    std::string outDir; // empty only with --check
    int threads = 0;    // 0: one per core
    int shard = 0;
    int shardCount = 1;
    bool allowFailures = false; // exit 0 although runs failed
    bool resume = false;
    bool check = false;
    bool longForm = false; // --long: results.csv in the long form
    bool scalar = false;   // every row on the scalar model, none in batches
};

// The sweep's command line as given, before its values are checked.
struct SweepWords {
    std::string dataFile;
    std::string plan;
    std::optional<std::string> outDir;
    std::optional<std::string> threads;
    std::optional<std::string> shard;
    bool allowFailures = false;
    bool resume = false;
    bool check = false;
    bool longForm = false;
    bool scalar = false;
};

// DATAFILE PLAN.csv OUTDIR and the options, declared on the sweep's command
// with their help; OUTDIR may be left out with --check.
void DeclareSweepOptions(CLI::App& command, SweepWords& words);

// The options the words give, or the first of them that cannot be.
std::expected<SweepOptions, Failure> CheckSweepOptions(const SweepWords& words);

// More threads than this many a core only take memory: each run is all
// computing.
inline constexpr int kThreadsACore = 4;

} // namespace quilvan::batch
