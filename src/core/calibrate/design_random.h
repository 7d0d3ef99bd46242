#pragma once

#include <cstdint>
#include <random>

namespace quilvan {

// The designs' random numbers, the same on every platform for a seed: the
// standard fixes mt19937_64's sequence, but not its distributions', so the
// draws are made here.
class DesignRandom {
public:
    explicit DesignRandom(std::uint64_t seed) : m_engine(seed) {}

    // Uniform in [0, 1), 53 bits.
    double Uniform() { return static_cast<double>(m_engine() >> 11) * 0x1.0p-53; }

    // Uniform in [0, n), without the modulo's bias; n > 0.
    std::uint64_t Below(std::uint64_t n)
    {
        const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
        for (;;)
            if (const std::uint64_t x = m_engine(); x < limit)
                return x % n;
    }

private:
    std::mt19937_64 m_engine;
};

} // namespace quilvan
