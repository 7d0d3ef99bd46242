#include "soil_water.h"

#include <algorithm>
#include <cmath>

namespace quilvan {

namespace {

constexpr int kBisectionSteps = 60;

// The largest transfer in [0, m] that does not carry the pair past
// hydrostatic equilibrium: g is the driving head, decreasing in the
// transfer, negative at m. Keeping the low end means the result never
// overshoots.
template <class Drive> double EquilibriumTransfer(double m, const Drive& g)
{
    double low = 0;
    double high = m;
    for (int step = 0; step < kBisectionSteps; ++step) {
        const double middle = 0.5 * (low + high);
        if (g(middle) >= 0)
            low = middle;
        else
            high = middle;
    }
    return low;
}

// Darcy-Buckingham flow from layer a down into layer b over dt (days),
// limited by the water available, the room below and equilibrium; negative
// when the water rises.
double InterfaceTransfer(const Layer& a, const Layer& b, double wa, double wb, double dt)
{
    const double meanConductivity = 0.5 * (a.Conductivity(wa) + b.Conductivity(wb));
    if (meanConductivity == 0)
        return 0;
    const double dz = 0.5 * (a.thickness + b.thickness);
    const double q = meanConductivity * (1.0 + (b.Suction(wb) - a.Suction(wa)) / dz);
    if (q > 0) {
        const double limit = std::max(0.0, std::min(wa - a.residualWater, b.fullWater - wb));
        const double m = std::min(q * dt, limit);
        const auto g = [&](double x) { return 1.0 + (b.Suction(wb + x) - a.Suction(wa - x)) / dz; };
        return m > 0 && g(m) < 0 ? EquilibriumTransfer(m, g) : m;
    }
    if (q < 0) {
        const double limit = std::max(0.0, std::min(wb - b.residualWater, a.fullWater - wa));
        const double m = std::min(-q * dt, limit);
        const auto g = [&](double x) { return -1.0 + (a.Suction(wa + x) - b.Suction(wb - x)) / dz; };
        return -(m > 0 && g(m) < 0 ? EquilibriumTransfer(m, g) : m);
    }
    return 0;
}

// The constants of the exact free drainage of a layer over one sub-step,
// taken once a day.
struct DrainageConstants {
    double rate = 0;     // a = Ks dt / ((phi - theta_r) d)
    double power = 0;    // 1 - eta
    double increase = 0; // (eta - 1) a
    double decrease = 0; // (1 - eta) a
    double inverse = 0;  // 1 / (1 - eta)
};

DrainageConstants MakeDrainageConstants(const Layer& layer, double dt)
{
    DrainageConstants c;
    const double eta = layer.exponent;
    c.rate = layer.satConductivity * dt / (layer.poreSpan * layer.thickness);
    c.power = 1.0 - eta;
    c.increase = (eta - 1.0) * c.rate;
    c.decrease = (1.0 - eta) * c.rate;
    c.inverse = 1.0 / (1.0 - eta);
    return c;
}

// Free drainage from the bottom layer: the exact solution of dW/dt = -K(W)
// over dt, so it can never take more than the layer holds.
double FreeDrainage(const Layer& layer, const DrainageConstants& c, double water)
{
    const double se0 = std::clamp((water / layer.thickness - layer.residual) / layer.poreSpan, 0.0, 1.0);
    if (!(se0 > 1e-12))
        return 0;
    const double eta = layer.exponent;
    double se1;
    if (eta == 1)
        se1 = se0 * std::exp(-c.rate);
    else if (eta > 1)
        se1 = std::pow(std::pow(se0, c.power) + c.increase, c.inverse);
    else
        se1 = std::pow(std::max(0.0, std::pow(se0, c.power) - c.decrease), c.inverse);
    const double drained = (se0 - se1) * layer.poreSpan * layer.thickness;
    return std::min(std::max(drained, 0.0), std::max(0.0, water - layer.residualWater));
}

} // namespace

void SoilWaterDay(const std::vector<Layer>& layers, std::vector<double>& water, const SoilDemand& demand,
                  std::size_t season, int rootLayers, int steps, DayRecord& day)
{
    const int n = static_cast<int>(layers.size());
    const Layer& top = layers[0];
    const double dt = 1.0 / steps;
    const DrainageConstants drainage = MakeDrainageConstants(layers.back(), dt);
    std::array<double, 2> uptake{0, 0};
    std::array<double, 4> flux{0, 0, 0, 0};
    double infiltration = 0;
    double runoff = 0;
    double evaporated = 0;
    double drained = 0;
    for (int step = 0; step < steps; ++step) {
        const double arriving = demand.throughfall * dt;
        const double entering =
            std::min({arriving, top.satConductivity * dt, std::max(0.0, top.fullWater - water[0])});
        water[0] += entering;
        infiltration += entering;
        runoff += arriving - entering;

        const double e = std::min(demand.soilEvap * dt, std::max(0.0, water[0] - top.residualWater));
        water[0] -= e;
        evaporated += e;
        for (int i = 0; i < rootLayers; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const double u =
                std::min(demand.uptake[k] * dt, std::max(0.0, water[k] - layers[k].limitWater[season]));
            water[k] -= u;
            uptake[k] += u;
        }

        for (int i = 0; i + 1 < n; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const double m = InterfaceTransfer(layers[k], layers[k + 1], water[k], water[k + 1], dt);
            water[k] -= m;
            water[k + 1] += m;
            flux[k] += m;
        }

        const auto last = static_cast<std::size_t>(n - 1);
        const double out = FreeDrainage(layers[last], drainage, water[last]);
        water[last] -= out;
        drained += out;
    }
    day.infiltration = infiltration;
    day.runoff = runoff;
    day.soilEvap = evaporated;
    day.uptake = uptake;
    day.interfaceFlux = flux;
    day.drainage = drained;
}

} // namespace quilvan
