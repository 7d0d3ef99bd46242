#include "calibrate/sobol.h"

#include <array>
#include <cstdint>

namespace quilvan {

namespace {

struct DirectionLine {
    unsigned s; // degree
    unsigned a; // inner coefficients
    std::array<unsigned, 8> m;
};

// new-joe-kuo-6.21201, the lines for d = 2..20 (d, s, a, m_1..m_s).
constexpr std::array<DirectionLine, kSobolDimensions - 1> kDirections = {{
    {1, 0, {1}},                        // d = 2
    {2, 1, {1, 3}},                     // 3
    {3, 1, {1, 3, 1}},                  // 4
    {3, 2, {1, 1, 1}},                  // 5
    {4, 1, {1, 1, 3, 3}},               // 6
    {4, 4, {1, 3, 5, 13}},              // 7
    {5, 2, {1, 1, 5, 5, 17}},           // 8
    {5, 4, {1, 1, 5, 5, 5}},            // 9
    {5, 7, {1, 1, 7, 11, 19}},          // 10
    {5, 11, {1, 1, 5, 1, 1}},           // 11
    {5, 13, {1, 1, 1, 3, 11}},          // 12
    {5, 14, {1, 3, 5, 5, 31}},          // 13
    {6, 1, {1, 3, 3, 9, 7, 49}},        // 14
    {6, 13, {1, 1, 1, 15, 21, 21}},     // 15
    {6, 16, {1, 3, 1, 13, 27, 49}},     // 16
    {6, 19, {1, 1, 1, 15, 7, 5}},       // 17
    {6, 22, {1, 3, 1, 15, 13, 25}},     // 18
    {6, 25, {1, 1, 5, 5, 19, 61}},      // 19
    {7, 1, {1, 3, 7, 11, 23, 15, 103}}, // 20
}};

constexpr unsigned kBits = 32;

// V_k = m_k 2^(32 - k), k = 1..32, from the recurrence
// m_k = 2 a_1 m_(k-1) ^ 4 a_2 m_(k-2) ^ ... ^ 2^(s-1) a_(s-1) m_(k-s+1) ^ 2^s m_(k-s) ^ m_(k-s).
std::array<std::uint32_t, kBits> DirectionNumbers(std::size_t dimension)
{
    std::array<std::uint32_t, kBits> v{};
    if (dimension == 1) {
        for (unsigned k = 1; k <= kBits; ++k)
            v[k - 1] = std::uint32_t{1} << (kBits - k);
        return v;
    }
    const DirectionLine& line = kDirections[dimension - 2];
    const unsigned s = line.s;
    for (unsigned k = 1; k <= s && k <= kBits; ++k)
        v[k - 1] = line.m[k - 1] << (kBits - k);
    for (unsigned k = s + 1; k <= kBits; ++k) {
        // In the scaled form each m_(k-j) 2^j is V_(k-j) >> j.
        std::uint32_t next = v[k - s - 1] ^ (v[k - s - 1] >> s);
        for (unsigned j = 1; j < s; ++j)
            if ((line.a >> (s - 1 - j)) & 1u)
                next ^= v[k - j - 1];
        v[k - 1] = next;
    }
    return v;
}

} // namespace

SobolDirection SobolDirectionOf(std::size_t dimension)
{
    if (dimension < 2 || dimension > kSobolDimensions)
        return {0, 0, {1}};
    const DirectionLine& line = kDirections[dimension - 2];
    return {line.s, line.a, std::vector<unsigned>(line.m.begin(), line.m.begin() + line.s)};
}

std::vector<std::vector<double>> SobolPoints(std::size_t count, std::size_t dimensions)
{
    std::vector<std::array<std::uint32_t, kBits>> v;
    for (std::size_t d = 1; d <= dimensions && d <= kSobolDimensions; ++d)
        v.push_back(DirectionNumbers(d));
    std::vector<std::uint32_t> x(v.size(), 0);
    std::vector<std::vector<double>> points;
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Point i + 1 from point i: flip by the direction number of the
        // lowest zero bit of i (Gray code).
        unsigned c = 0;
        for (std::size_t n = i; n & 1u; n >>= 1)
            ++c;
        std::vector<double> point(v.size());
        for (std::size_t d = 0; d < v.size(); ++d) {
            x[d] ^= v[d][c];
            point[d] = static_cast<double>(x[d]) * 0x1.0p-32;
        }
        points.push_back(std::move(point));
    }
    return points;
}

} // namespace quilvan
