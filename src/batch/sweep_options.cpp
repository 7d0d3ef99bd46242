#include "batch/sweep_options.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <thread>

namespace quilvan::batch {

namespace {

// The options after the paths; each takes one value, but a flag.
struct SweepOption {
    std::string_view option;
    std::expected<void, Failure> (*take)(SweepOptions&, const std::string&);
    bool SweepOptions::*flag = nullptr;
};

std::optional<int> WholeNumber(std::string_view text)
{
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

const std::array<SweepOption, 6> kSweepOptions = {{
    {"-j",
     [](SweepOptions& o, const std::string& value) -> std::expected<void, Failure> {
         const auto n = WholeNumber(value);
         if (!n || *n < 1)
             return UsageError("-j \"" + value + "\": must be a number of threads, 1 or more");
         o.threads = *n;
         return {};
     }},
    {"--shard",
     [](SweepOptions& o, const std::string& value) -> std::expected<void, Failure> {
         const auto slash = value.find('/');
         const auto k = WholeNumber(std::string_view(value).substr(0, slash));
         const auto m = slash == std::string::npos ? std::nullopt
                                                   : WholeNumber(std::string_view(value).substr(slash + 1));
         if (!k || !m || *m < 1 || *k < 0 || *k >= *m)
             return UsageError("--shard \"" + value + "\": must be K/M with 0 <= K < M");
         o.shard = *k;
         o.shardCount = *m;
         return {};
     }},
    {"--allow-failures", nullptr, &SweepOptions::allowFailures},
    {"--resume", nullptr, &SweepOptions::resume},
    {"--check", nullptr, &SweepOptions::check},
    {"--scalar", nullptr, &SweepOptions::scalar},
}};

} // namespace

std::expected<SweepOptions, Failure> ParseSweepOptions(std::span<const std::string> args)
{
    SweepOptions options;
    std::vector<std::string> paths;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        const auto found = std::ranges::find(kSweepOptions, arg, &SweepOption::option);
        if (found == kSweepOptions.end()) {
            if (arg.starts_with("-"))
                return UsageError(arg == "-" ? "a sweep reads its DATAFILE and PLAN.csv from files, not from "
                                               "standard input (\"-\")"
                                             : "unknown option \"" + arg + "\"");
            if (arg.empty())
                return UsageError("an empty file name");
            paths.push_back(arg);
            continue;
        }
        if (std::ranges::find(options.given, arg) != options.given.end())
            return UsageError(arg + " given twice");
        options.given.push_back(arg);
        if (found->flag) {
            options.*(found->flag) = true;
            continue;
        }
        if (k + 1 >= args.size())
            return UsageError(arg + " needs a value");
        if (auto taken = found->take(options, args[++k]); !taken)
            return std::unexpected(taken.error());
    }
    if (paths.size() != 3 && !(options.check && paths.size() == 2))
        return UsageError("sweep needs DATAFILE, PLAN.csv and OUTDIR");
    if (options.check && options.resume)
        return UsageError("--check runs nothing, so there is nothing to resume");
    options.dataFile = paths[0];
    options.plan = paths[1];
    if (paths.size() == 3)
        options.outDir = paths[2];
    return options;
}

int UsableCores()
{
    cpu_set_t cores;
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0)
        return std::max(1, CPU_COUNT(&cores));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace quilvan::batch
