#pragma once

#include "common/error.h"

#include <cstdint>
#include <cstdio>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quilvan::batch {

// A plan's file read a window of whole lines at a time, so that a sweep holds
// a window of its plan, never the whole of it (a million rows are some 30 MB
// of text, and plans of tens of millions run on clusters). Lines end as
// LineEndLength takes them: a window never parts a CR from its LF.
class PlanFile {
public:
    // What tells the file apart from itself edited: where it is, its size
    // and when it was last changed.
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        std::int64_t changed = 0; // ns
        bool operator==(const Identity&) const = default;
    };

    // Refuses a folder, and what cannot be read twice (a pipe): a sweep checks
    // the whole plan before its first run and reads it again for the runs.
    static std::expected<PlanFile, Error> Open(const std::string& path);

    // Goes on from offset, the start of a line.
    std::expected<void, Error> Seek(std::uint64_t offset);
    // The next whole lines, at least bytes of them when the file has them
    // (more when a line is longer), ending at a line end or at the file's
    // end; empty at the end. The text lasts until the next call.
    std::expected<std::string_view, Error> Next(std::size_t bytes);
    // Where the text Next gave last begins in the file.
    std::uint64_t Offset() const { return m_start; }
    // The file as it was opened; from then on Next refuses it once it is
    // another (an editor saved it again while the sweep ran).
    const Identity& OpenedAs() const { return m_identity; }
    void Expect(const Identity& identity) { m_expected = identity; }

private:
    PlanFile() = default;

    std::string m_path;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_file{nullptr, &std::fclose};
    std::string m_buffer;
    std::size_t m_given = 0;   // bytes of m_buffer the last Next gave
    std::uint64_t m_start = 0; // the file's offset of m_buffer[0]
    bool m_end = false;
    Identity m_identity;
    std::optional<Identity> m_expected;
};

} // namespace quilvan::batch
