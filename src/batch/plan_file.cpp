/*
 * Opens a plan file and gives it out in windows of whole lines, checking before each window that
 * the file is still the one expected. Open refuses what is not a regular file and notes its
 * identity; Seek drops the buffer and starts afresh at an offset; Next drops what it gave last,
 * reads on and cuts at the last line end it can be sure of. m_start, m_given and m_buffer move
 * together, so that m_start is the file's offset of the buffer's first byte.
 */
#include "batch/plan_file.h"
#include "batch/plan_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>

namespace quilvan::batch {

namespace {

// Asks the open file, not its path. The time is folded into nanoseconds: 2 s and 5 ns become
// 2'000'000'005. Empty when fstat fails.
std::optional<PlanFile::Identity> IdentityOf(std::FILE* file)
{
    struct stat status {};
    if (::fstat(::fileno(file), &status) != 0)
        return std::nullopt;
    return PlanFile::Identity{
        static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
        static_cast<std::uint64_t>(status.st_size),
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

} // namespace

std::expected<PlanFile, Error> PlanFile::Open(const std::string& path)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return std::unexpected(Error{path, 0, "is a folder, not a file"});
    // Looked at before it is opened: opening a FIFO waits for its writer.
    const auto status = std::filesystem::status(path, ec);
    const auto notRegular = [&] {
        return std::unexpected(Error{path, 0,
                                     "is not a regular file (a pipe?): a sweep reads its plan twice, once to "
                                     "check every cell and once for the runs; save the plan to a file"});
    };
    // A path that does not exist passes here, so that fopen below fails and its errno explains
    // why.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return notRegular();
    PlanFile plan;
    plan.m_path = path;
    plan.m_file.reset(std::fopen(path.c_str(), "rb"));
    if (!plan.m_file)
        return std::unexpected(Error{path, 0, std::string("cannot be opened: ") + std::strerror(errno)});
    // Checked again on the open file, since the path may have come to name something else between
    // the look above and fopen.
    struct stat opened {};
    if (::fstat(::fileno(plan.m_file.get()), &opened) != 0 || !S_ISREG(opened.st_mode))
        return notRegular();
    plan.m_identity = IdentityOf(plan.m_file.get()).value_or(Identity{});
    return plan;
}

// Clears m_end too, so reading can go back after the end was reached. An identity set by Expect
// stays in force.
std::expected<void, Error> PlanFile::Seek(std::uint64_t offset)
{
    if (::fseeko(m_file.get(), static_cast<off_t>(offset), SEEK_SET) != 0)
        return std::unexpected(Error{m_path, 0, std::string("cannot be read: ") + std::strerror(errno)});
    m_buffer.clear();
    m_given = 0;
    m_start = offset;
    m_end = false;
    return {};
}

std::expected<std::string_view, Error> PlanFile::Next(std::size_t bytes)
{
    // The text of the last call dies here, which is why a view from Next lasts only until the next
    // one.
    m_buffer.erase(0, m_given);
    m_start += m_given;
    m_given = 0;
    // A failed fstat gives an empty identity, which differs from the expected one and is refused
    // as well.
    if (m_expected && IdentityOf(m_file.get()) != m_expected)
        return std::unexpected(Error{m_path, 0,
                                     "has changed since it was checked; a sweep runs the plan as it was "
                                     "checked, so leave the plan as it is until the sweep ends"});
    // Doubles the window while no line end is found in it. At least 1, because doubling 0 would
    // never grow.
    for (std::size_t want = std::max<std::size_t>(bytes, 1);; want *= 2) {
        // One byte beyond the window tells whether a CR at its end is a CR LF.
        while (!m_end && m_buffer.size() <= want) {
            const std::size_t had = m_buffer.size();
            m_buffer.resize(std::max(want + 1, had + (std::size_t{1} << 16)));
            const std::size_t got = std::fread(m_buffer.data() + had, 1, m_buffer.size() - had, m_file.get());
            m_buffer.resize(had + got);
            // A short read is no end; only a read of nothing is, and then ferror tells an error
            // from the file's end.
            if (got == 0) {
                if (std::ferror(m_file.get()))
                    return std::unexpected(
                        Error{m_path, 0, std::string("cannot be read: ") + std::strerror(errno)});
                m_end = true;
            }
        }
        // Everything left is given, a last line without a line end included; with nothing left the
        // view is empty.
        if (m_end) {
            m_given = m_buffer.size();
            return std::string_view(m_buffer);
        }
        const std::string_view text(m_buffer);
        // The search leaves out the last byte, as a CR there may have its LF still unread:
        // "a\nb\r" gives "a\n" and keeps "b\r". The buffer holds at least 2 bytes here, so size()
        // - 2 cannot wrap.
        const auto last = text.find_last_of("\r\n", text.size() - 2);
        if (last != std::string_view::npos) {
            m_given = last + LineEndLength(text, last);
            return text.substr(0, m_given);
        }
    }
}

} // namespace quilvan::batch
