#pragma once

#include <string>

namespace quilvan {

// How the core reports a failure: by value, never by exception or message box.
// The caller decides whether to show it, print it, or go on.
struct Error {
    std::string file;    // the file concerned, as the caller named it
    int line = 0;        // 1-based line number, 0 when no line applies
    std::string problem; // what went wrong, in words a user understands

    // "FILE: line N: problem", or "FILE: problem" when no line applies.
    std::string Message() const;
};

} // namespace quilvan
