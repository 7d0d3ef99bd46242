#pragma once

#include "batch/batch_command.h"

#include <expected>
#include <span>
#include <string>
#include <vector>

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
    bool scalar = false;            // every row on the scalar model, none in batches
    std::vector<std::string> given; // the options seen, so that none is given twice
};

// The sweep's command line: DATAFILE PLAN.csv OUTDIR (OUTDIR may be left
// out with --check) and the options, none given twice.
std::expected<SweepOptions, Failure> ParseSweepOptions(std::span<const std::string> args);

// The cores this process may run on (a cluster's job may have fewer than
// the machine).
int UsableCores();

// More threads than this many a core only take memory: each run is all
// computing.
inline constexpr int kThreadsACore = 4;

} // namespace quilvan::batch
