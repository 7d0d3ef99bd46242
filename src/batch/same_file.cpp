/*
 * Returns an error against the output when it is the same file as an input other than the standard
 * stream.
 */
#include "batch/batch_command.h"

#include "common/file_io.h"

namespace quilvan::batch {

std::expected<void, Error> RefuseSameFile(const std::string& input, const std::string& output)
{
    if (input != kStandardStream && IsSameFile(input, output))
        return std::unexpected(Error{output, 0, kSameFileProblem});
    return {};
}

} // namespace quilvan::batch
