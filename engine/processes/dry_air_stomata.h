#pragma once

// Stomata that respond to dry air: the leaf conductance falls as the vapour pressure deficit grows.
// Units: vapour pressure deficits in kPa; the factor is a fraction.
// After Lohammar et al. (1980); the engine model's section 6.6.

namespace quilvan {

// f_D = 1 / (1 + D / D0): 1 in saturated air, 1/2 at the deficit D0, and
// it multiplies the soil water factor B in the leaf conductance.
double DryAirFactor(double deficit, double halfDeficit);

} // namespace quilvan
