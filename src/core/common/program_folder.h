#pragma once

#include <string>
#include <string_view>

namespace quilvan {

// How a path is formed from the program folder. The classic form lower-cases
// the folder and joins with a backslash; on file systems that tell upper from
// lower case that would name another folder, so there the folder is used as
// it is, with the platform's separator.
enum class PathStyle { Windows, Posix };

#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
inline constexpr const char* kEngineFileName = "cquilvan.exe";
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
inline constexpr const char* kEngineFileName = "cquilvan";
#endif

// The folder that holds the running program file, without a trailing
// separator. Falls back to the current folder when the system cannot tell.
std::string ProgramFolder();

// Where the program's own files (default.in, the title picture, the samples)
// lie for a program in programFolder: beside it in a build tree, else in the
// installed data folder (share/quilvan, reached from the program's folder).
std::string ResourceFolder(std::string_view programFolder);

// The engine for a program in programFolder: beside it, else the first
// executable of that name on PATH, else the path beside it (which then fails
// to start with a message naming it).
std::string EngineProgram(std::string_view programFolder);

// folder + separator + file name, in the given style ("C:\Model" and
// "default.in" give "c:\model\default.in" in the Windows style).
std::string FormProgramPath(std::string_view folder, std::string_view fileName,
                            PathStyle style = kNativePathStyle);

} // namespace quilvan
