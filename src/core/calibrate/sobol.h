#pragma once

#include <cstddef>
#include <vector>

namespace quilvan {

// The Sobol' low-discrepancy sequence with the direction numbers of Joe and
// Kuo (2008, the file new-joe-kuo-6.21201), in Gray-code order (Antonov and
// Saleev 1979): dimension 1 gives 0.5, 0.75, 0.25, 0.375, 0.875, ...
// The point 0 (every coordinate 0) that starts the sequence is left out,
// as in the published tables.

inline constexpr std::size_t kSobolDimensions = 20;

// Points 1..count of the first `dimensions` coordinates (at most
// kSobolDimensions), each row one point in [0, 1)^dimensions.
std::vector<std::vector<double>> SobolPoints(std::size_t count, std::size_t dimensions);

// The primitive polynomial of dimension d (2..kSobolDimensions): its degree
// s and its inner coefficients a (bit s-2 is the x^(s-1) term ... bit 0 the
// x term), and the initial direction numbers m_1..m_s. Dimension 1 is the
// van der Corput sequence, all m_k = 1.
struct SobolDirection {
    unsigned degree;
    unsigned coefficients;
    std::vector<unsigned> initial;
};
SobolDirection SobolDirectionOf(std::size_t dimension);

} // namespace quilvan
