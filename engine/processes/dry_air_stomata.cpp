#include "processes/dry_air_stomata.h"

#include <algorithm>

namespace quilvan {

double DryAirFactor(double deficit, double halfDeficit)
{
    return 1.0 / (1.0 + std::max(0.0, deficit) / halfDeficit);
}

} // namespace quilvan
