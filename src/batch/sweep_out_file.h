#pragma once

#include "common/error.h"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace quilvan::batch {

// A file of OUTDIR written as the runs finish and put in place only once
// complete, so that a stopped sweep never leaves a part that looks whole. As
// cquilvan treats its output, the file an earlier sweep left goes before the
// first run (a link stays, and the new file keeps the old one's mode).
class OutFile {
public:
    explicit OutFile(std::string path);
    ~OutFile();
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    bool IsOpen() const { return m_file.is_open(); }
    std::expected<void, Error> ClearEarlier();
    // A run's lines are some 4 kB, which the stream would pass on with a
    // system call each: they are gathered to a megabyte first.
    void Write(std::string_view text);
    std::expected<void, Error> Finish();
    const std::string& Path() const { return m_path; }

private:
    void Flush();

    static constexpr std::size_t kGathered = std::size_t{1} << 20;
    std::string m_path;
    std::string m_target; // where the path's links lead
    std::string m_partial;
    std::string m_pending;
    std::ofstream m_file;
    std::optional<std::filesystem::perms> m_mode;
    bool m_done = false;
};

} // namespace quilvan::batch
