#pragma once

#include "common/error.h"
#include "common/output_file.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quilvan::batch {

// A file of OUTDIR written as the runs finish and put in place only once
// complete, so that a stopped sweep never leaves a part that looks whole:
// until then it is PATH.partial beside the file the path's links lead to. As
// cquilvan treats its output, the file an earlier sweep left goes before the
// first run (a link stays, and the new file keeps the old one's mode). What
// is not a regular file (a device, a FIFO) is written in place as the runs
// go, with no partial file.
class OutFile {
public:
    // Refuses what cannot be written (a folder, a read-only file) and
    // touches nothing.
    static std::expected<OutFile, Error> Examine(const std::string& path);

    OutFile(OutFile&& other) noexcept;
    OutFile& operator=(OutFile&&) = delete;
    OutFile(const OutFile&) = delete;
    ~OutFile();

    const std::string& Path() const { return m_path; }
    // Where the runs go until the end; empty for a file written in place.
    const std::string& PartialPath() const { return m_partial; }
    bool InPlace() const { return m_partial.empty(); }

    // Starts the partial file, empty, or, with keepBytes, goes on after its
    // first keepBytes bytes (those of the runs a resumed sweep keeps).
    std::expected<void, Error> Open(std::optional<std::uint64_t> keepBytes = std::nullopt);
    // Removes the file an earlier sweep left.
    std::expected<void, Error> ClearEarlier();

    // A run's lines are some 4 kB, which would be a system call each: they
    // are gathered and written by Flush.
    void Write(std::string_view text) { m_pending += text; }
    std::size_t Pending() const { return m_pending.size(); }
    std::expected<void, Error> Flush();
    // Flushes and puts the file in place.
    std::expected<void, Error> Finish();
    // Leaves the partial file for --resume when this is destroyed unfinished.
    void Keep() { m_keep = true; }

private:
    OutFile() = default;

    std::string m_path;
    std::string m_target;  // where the path's links lead
    std::string m_partial; // empty: written in place
    std::optional<std::filesystem::perms> m_mode;
    std::optional<PendingFile> m_inPlace;
    std::string m_pending;
    int m_descriptor = -1;
    bool m_done = false;
    bool m_keep = false;
    bool m_opened = false; // the partial file is this sweep's
};

} // namespace quilvan::batch
