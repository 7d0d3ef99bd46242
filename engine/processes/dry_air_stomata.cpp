// Stomata that respond to dry air: the leaf conductance falls as the vapour pressure deficit grows.
// Units: vapour pressure deficits in kPa; the factor is a fraction.
// After Lohammar et al. (1980); the engine model's section 6.6.

#include "processes/dry_air_stomata.h"

#include <algorithm>

namespace quilvan {

double DryAirFactor(double deficit, double halfDeficit)
{
    return 1.0 / (1.0 + std::max(0.0, deficit) / halfDeficit);
}

} // namespace quilvan
