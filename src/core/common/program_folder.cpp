/*
 * Locates the running program's folder and, starting from a given folder, the data files and the
 * engine. ResourceFolder and EngineProgram look in that folder first and elsewhere only when
 * nothing is found there. Each lookup ends in a fallback path instead of an error, so a caller
 * learns that something is missing only when it uses the path.
 */
#include "common/program_folder.h"

#include "common/text.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#ifndef QUILVAN_DATA_FROM_BIN
#define QUILVAN_DATA_FROM_BIN "../share/quilvan"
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

std::string ResourceFolder(std::string_view programFolder)
{
    std::error_code ec;
    const std::filesystem::path folder(programFolder);
    if (std::filesystem::exists(folder / "default.in", ec))
        return std::string(programFolder);
    // lexically_normal folds the ".." by text alone, without asking the file system: "/usr/bin"
    // gives "/usr/share/quilvan" with the default setting.
    const std::filesystem::path installed = (folder / QUILVAN_DATA_FROM_BIN).lexically_normal();
    if (std::filesystem::is_directory(installed, ec))
        return installed.string();
    return std::string(programFolder);
}

std::string EngineProgram(std::string_view programFolder)
{
    const std::string beside = FormProgramPath(programFolder, kEngineFileName);
    std::error_code ec;
    if (std::filesystem::exists(beside, ec))
        return beside;
#ifndef _WIN32
    const char* path = std::getenv("PATH");
    for (std::string_view rest = path ? path : ""; !rest.empty();) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // An empty entry, as "::" in PATH gives, is skipped, so the current folder is not searched
        // on its account.
        if (dir.empty())
            continue;
        const std::string candidate = FormProgramPath(dir, kEngineFileName);
        // access with X_OK also succeeds for a folder that may be entered, hence the second test.
        if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate, ec))
            return candidate;
    }
#endif
    return beside;
}

std::string FormProgramPath(std::string_view folder, std::string_view fileName, PathStyle style)
{
    const char separator = style == PathStyle::Windows ? '\\' : '/';
    std::string path = style == PathStyle::Windows ? AsciiLower(folder) : std::string(folder);
    // A folder that already ends in the separator gets no second one: "/" gives "/cquilvan".
    if (path.empty() || path.back() != separator)
        path += separator;
    path += fileName;
    return path;
}

} // namespace quilvan
