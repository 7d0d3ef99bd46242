#pragma once

// Water table: the column of soil between the bottom layer's centre and the table, solved for its steady
// flux. Units: suctions and heights in cm of water, conductivities and fluxes in cm d-1 (positive down).
// After Gardner (1958): gap = integral from 0 to s of ds' / (1 - q / (f K(s'))); the engine model's
// section 6.3.

#include <array>
#include <cstddef>

namespace quilvan {

inline constexpr std::size_t kColumnNodes = 256;

// The suctions the column is solved at (ascending, from near 0 to the
// driest) and f K there, with the midpoints in ln s between them for
// Simpson's rule in ln s. Below the first node K is taken as at the first.
struct ColumnGrid {
    std::array<double, kColumnNodes> s{};
    std::array<double, kColumnNodes> k{};
    std::array<double, kColumnNodes - 1> width{}; // of each interval, in ln s
    std::array<double, kColumnNodes - 1> midS{};
    std::array<double, kColumnNodes - 1> midK{};
};

// The steady flux q at every node's suction for a table gap cm below, and
// dq/ds there. Where the column conducts so little that the flux no longer
// changes (far drier than the gap), the last flux is carried on with slope 0.
void SolveColumn(const ColumnGrid& grid, double gap, std::array<double, kColumnNodes>& flux,
                 std::array<double, kColumnNodes>& slope);

} // namespace quilvan
