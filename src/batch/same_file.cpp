#include "batch/batch_command.h"

#include "common/file_io.h"

namespace quilvan::batch {

std::expected<void, Failure> RefuseSameFile(const std::string& input, const std::string& output)
{
    if (input != kStandardStream && IsSameFile(input, output)) {
        Failure failure(Error{output, 0, kSameFileProblem});
        failure.status = kUsageStatus;
        return std::unexpected(std::move(failure));
    }
    return {};
}

} // namespace quilvan::batch
