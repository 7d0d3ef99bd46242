/*
 * Joins an error's parts into one line, with "(no file)" for an empty name.
 */
#include "common/error.h"

namespace quilvan {

std::string Error::Message() const
{
    std::string text = file.empty() ? std::string("(no file)") : file;
    if (line > 0)
        text += ": line " + std::to_string(line);
    text += ": " + problem;
    return text;
}

} // namespace quilvan
