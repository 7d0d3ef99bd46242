#pragma once

#include <array>
#include <cstdint>

namespace quilvan {

// A pseudo-random stream that gives the same numbers for the same seed on
// every platform and compiler: xoshiro256** for the bits, seeded through
// splitmix64, and the distributions written here from +, -, *, /, sqrt and
// the portable exp and log (the standard library's distributions are free
// to differ between implementations, and do).
class RandomStream {
public:
    explicit RandomStream(std::uint64_t seed);

    // The next 64 random bits.
    std::uint64_t NextBits();

    // Uniform on the open interval (0, 1): never 0, never 1, so its
    // logarithm and its reciprocal are always finite.
    double Uniform();

    // Standard normal (Marsaglia's polar method; the second value of each
    // pair is kept for the next call).
    double Normal();

    // Gamma with the given shape (> 0) and scale 1 (Marsaglia and Tsang;
    // a shape below 1 is boosted by one and scaled back by U^(1/shape)).
    double Gamma(double shape);

private:
    std::array<std::uint64_t, 4> m_state{};
    double m_spareNormal = 0.0;
    bool m_hasSpareNormal = false;
};

// splitmix64's output function: a fixed bijective mixing of 64 bits, used to
// spread a user's seed over the state.
std::uint64_t SplitMix64(std::uint64_t& state);

} // namespace quilvan
