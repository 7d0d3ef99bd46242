/*
 * Sorts a command's arguments into file paths, kept in the order given, and at most one --year
 * value; how many paths are acceptable is left to the caller.
 */
#include "batch/batch_command.h"

namespace quilvan::batch {

std::expected<YearArguments, Failure> ReadYearArguments(std::span<const std::string> args)
{
    YearArguments read;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg != "--year") {
            if (arg.starts_with("--"))
                return UsageError("unknown option " + arg);
            read.files.push_back(arg);
            continue;
        }
        if (i + 1 == args.size())
            return UsageError("--year needs a value");
        if (read.year)
            return UsageError("--year given twice");
        const std::string& text = args[++i];
        // Digits only, and few enough to be a year of an output.
        if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(text) < 1)
            return UsageError("the year \"" + text + "\" is no whole number from 1 on");
        // The checks above keep stoi from throwing: it sees one to four digits only. Leading zeros
        // count towards the four, so "0099" gives 99 but "00099" is refused.
        read.year = std::stoi(text);
    }
    return read;
}

} // namespace quilvan::batch
