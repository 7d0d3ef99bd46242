#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quilvan {

// The engine's exit statuses. The hundreds digit of a message code names
// the status, so E301 always ends the run with status 3.
enum class EngineExit : int {
    Success = 0,
    BadCommandLine = 1,
    BadInput = 2,
    BadParameter = 3,
    BadClimate = 4,
    NumericalFailure = 5,
    OutputFailure = 6,
};

// A fatal problem: the run stops and writes nothing.
struct EngineFailure {
    int code = 0;     // 301 for E301
    std::string text; // what follows "E301: "

    EngineExit Exit() const { return static_cast<EngineExit>(code / 100); }
    // "cquilvan: error E301: layer 2 LayerThickness "-5": must be in (0, 10000] cm"
    std::string Line() const;
};

// The warnings of one run, in the order they arose.
class Diagnostics {
public:
    static constexpr int kPrintedWarnings = 50;

    void Warn(int code, std::string text);
    const std::vector<std::string>& Warnings() const { return m_lines; }
    // At most 50 warning lines, then one line with the count of the others.
    std::vector<std::string> PrintedLines() const;

private:
    std::vector<std::string> m_lines;
};

// "E301", "W405": the letter and three digits.
std::string MessageCode(char letter, int code);

// A value as a message quotes it: "text" in double quotes, at most its first
// 60 characters, with "..." after when there was more.
inline constexpr std::size_t kQuotedLength = 60;
std::string Quoted(std::string_view text);

} // namespace quilvan
