#include "batch/batch_command.h"
#include "batch/command_line.h"

namespace quilvan::batch {

void DeclareYear(CLI::App& command, std::optional<std::string>& text, const std::string& help)
{
    Value(command, "--year", "K", text, help);
}

std::expected<std::optional<int>, Failure> YearNumber(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    // Digits only, and few enough to be a year of an output.
    if (text->empty() || text->size() > 4 || text->find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(*text) < 1)
        return UsageError("the year \"" + *text + "\" is no whole number from 1 on");
    return std::stoi(*text);
}

} // namespace quilvan::batch
