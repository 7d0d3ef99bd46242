#pragma once

// What every benchmark here reports with: medians of interleaved rounds.

#include <algorithm>
#include <chrono>
#include <vector>

namespace quilvan::bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The middle value; with an even count, the mean of the two middle ones.
inline double Median(std::vector<double> values)
{
    std::ranges::sort(values);
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

} // namespace quilvan::bench
