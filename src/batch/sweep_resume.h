#pragma once

#include "batch/sweep_plan.h"

#include "common/error.h"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace quilvan::batch {

// The file beside a sweep's results that says what they are of: the
// program, the shard, and the SHA-256 of the plan's and of the data file's
// bytes (as sha256sum prints them). --resume goes on only from partial
// results of the same; sweep-join.sh joins only parts of one sweep.
inline constexpr const char* kSweepMarkerName = "sweep.txt";

std::expected<std::string, Error> SweepMarkerText(const std::string& dataFile, const std::string& plan,
                                                  PlanShare share);

// Refuses partial results whose marker is missing or differs from marker,
// naming what changed.
std::expected<void, Error> CheckMarker(const std::string& markerPath, const std::string& marker,
                                       const std::string& dataFile, const std::string& plan);

// A partial file of a stopped sweep, as its rows are read back.
struct PartialFile {
    std::string path;
    std::string header; // the whole lines it begins with; empty when it has none (a shard after the first)
    enum class Rows {
        Runs,     // results.csv: the lines of each run that succeeded, led by its row's prefix
        Failures, // failures.csv: one record for each run that failed
        Notes,    // any further lines about rows, which neither says is done
    } rows = Rows::Runs;
};

// How far a stopped sweep got: its first rowsDone rows are done, and each
// partial file keeps that many bytes of them. The lines of a run go out only
// after what the other files say of it, so a run is done when it failed, or
// when its lines are followed by the next run's (the last ones may be cut).
struct ResumePoint {
    std::size_t rowsDone = 0;
    std::vector<std::uint64_t> keepBytes; // one for each partial file, in the order given
    std::vector<std::size_t> keptRows;    // how many rows each of them keeps
};

// rows: the shard's, in order. A record that is not of these rows (another
// plan, a file edited) is refused naming its file and line.
std::expected<ResumePoint, Error> FindResumePoint(std::span<const PlanRow> rows,
                                                  std::span<const PartialFile> files);

} // namespace quilvan::batch
