#include "common/program_folder.h"

#include "common/text.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quilvan {

std::string ProgramFolder()
{
    std::error_code ec;
#ifdef _WIN32
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
    std::filesystem::path program =
        length ? std::filesystem::path(std::wstring(buffer, length)) : std::filesystem::path();
#else
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
#endif
    if (ec || program.empty())
        return std::filesystem::current_path(ec).string();
    return program.parent_path().string();
}

std::string FormProgramPath(std::string_view folder, std::string_view fileName, PathStyle style)
{
    const char separator = style == PathStyle::Windows ? '\\' : '/';
    std::string path = style == PathStyle::Windows ? AsciiLower(folder) : std::string(folder);
    if (path.empty() || path.back() != separator)
        path += separator;
    path += fileName;
    return path;
}

} // namespace quilvan
