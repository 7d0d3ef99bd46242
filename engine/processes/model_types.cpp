/*
 * Derives a climate year's length from its months.
 */
#include "processes/model_types.h"

#include <numeric>

namespace quilvan {

int ClimateSeries::YearLength() const
{
    // Unfilled month lengths are zeros and give 0.
    return std::accumulate(monthLength.begin(), monthLength.end(), 0);
}

} // namespace quilvan
