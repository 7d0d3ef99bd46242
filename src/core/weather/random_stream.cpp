/*
 * Expands one seed into four state words and draws everything from them: NextBits steps the state,
 * Uniform scales its bits, Normal builds on Uniform, and Gamma on both. Because all draws share
 * one state, adding, dropping or reordering a call changes the numbers that follow.
 */
#include "weather/random_stream.h"

#include "weather/portable_math.h"

#include <cmath>

namespace quilvan {

namespace {

// k must lie from 1 to 63, because a shift by 64 is undefined.
std::uint64_t RotateLeft(std::uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

} // namespace

std::uint64_t SplitMix64(std::uint64_t& state)
{
    // The increment is odd, so the state runs through all 64-bit values before it repeats.
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

RandomStream::RandomStream(std::uint64_t seed)
{
    // splitmix64 never gives four zero words in a row, the one state
    // xoshiro cannot leave.
    for (auto& word : m_state)
        word = SplitMix64(seed);
}

std::uint64_t RandomStream::NextBits()
{
    // The result is taken from the state before the step below changes it.
    const std::uint64_t result = RotateLeft(m_state[1] * 5, 7) * 9;
    const std::uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = RotateLeft(m_state[3], 45);
    return result;
}

double RandomStream::Uniform()
{
    // The top 53 bits, centred in their interval: exact in a double.
    return (static_cast<double>(NextBits() >> 11) + 0.5) * 0x1.0p-53;
}

double RandomStream::Normal()
{
    if (m_hasSpareNormal) {
        m_hasSpareNormal = false;
        return m_spareNormal;
    }
    double u = 0.0;
    double v = 0.0;
    double s = 0.0;
    // Points outside the unit circle would put a negative number under the root, and s = 0 would
    // divide by zero. With u = 0.3 and v = 0.4, s is 0.25 and the factor about 3.33, giving 1.00
    // now and 1.33 for the next call.
    do {
        u = 2.0 * Uniform() - 1.0;
        v = 2.0 * Uniform() - 1.0;
        s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    const double factor = std::sqrt(-2.0 * PortableLog(s) / s);
    m_spareNormal = v * factor;
    m_hasSpareNormal = true;
    return u * factor;
}

double RandomStream::Gamma(double shape)
{
    // Written as a negation so that a NaN shape also returns 0, without using up a draw.
    if (!(shape > 0.0))
        return 0.0;
    if (shape < 1.0) {
        const double boosted = Gamma(shape + 1.0);
        return boosted * PortableExp(PortableLog(Uniform()) / shape);
    }
    const double d = shape - 1.0 / 3.0;
    const double c = 1.0 / std::sqrt(9.0 * d);
    for (;;) {
        double x = 0.0;
        double v = 0.0;
        // v must be positive, since its logarithm is taken below.
        do {
            x = Normal();
            v = 1.0 + c * x;
        } while (v <= 0.0);
        v = v * v * v;
        const double u = Uniform();
        const double x2 = x * x;
        // A cheap test that settles most draws without the two logarithms of the exact test after
        // it.
        if (u < 1.0 - 0.0331 * x2 * x2)
            return d * v;
        if (PortableLog(u) < 0.5 * x2 + d * (1.0 - v + PortableLog(v)))
            return d * v;
    }
}

} // namespace quilvan
