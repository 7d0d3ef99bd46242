#include "batch/sweep_out_file.h"

#include "common/file_io.h"

#include <system_error>
#include <utility>

namespace quilvan::batch {

OutFile::OutFile(std::string path)
    : m_path(std::move(path)), m_target(FinalTarget(m_path).string()), m_partial(m_target + ".partial")
{
    m_file.open(m_partial, std::ios::binary | std::ios::trunc);
}

OutFile::~OutFile()
{
    if (!m_done) {
        m_file.close();
        RemoveFileQuietly(m_partial);
    }
}

std::expected<void, Error> OutFile::ClearEarlier()
{
    auto mode = RemoveForRewrite(m_path);
    if (!mode)
        return std::unexpected(mode.error());
    m_mode = *mode;
    return {};
}

void OutFile::Write(std::string_view text)
{
    m_pending += text;
    if (m_pending.size() >= kGathered)
        Flush();
}

std::expected<void, Error> OutFile::Finish()
{
    Flush();
    m_file.close();
    if (!m_file)
        return std::unexpected(Error{m_path, 0, "cannot be written"});
    std::error_code ec;
    if (m_mode)
        std::filesystem::permissions(m_partial, *m_mode, ec);
    std::filesystem::rename(m_partial, m_target, ec);
    if (ec)
        return std::unexpected(Error{m_path, 0, "cannot be written: " + ec.message()});
    m_done = true;
    return {};
}

void OutFile::Flush()
{
    m_file.write(m_pending.data(), static_cast<std::streamsize>(m_pending.size()));
    m_pending.clear();
}

} // namespace quilvan::batch
