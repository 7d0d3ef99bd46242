#pragma once

// Free drainage: the exact solution of dW/dt = -K(W) for the bottom layer over one sub-step.
// Units: water in cm, conductivity in cm d-1, time in days.
// After Hillel (1998); the engine model's Step 9.4.

// Included by soil_water.cpp, whose loop inlines these (compiled twice: for
// any x86-64 and for AVX2), and by the batched model, whose lanes must give
// the same bits.

#include "processes/soil_layer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quilvan {

// The constants of the exact free drainage of a layer over one sub-step,
// taken once a day.
struct DrainageConstants {
    double rate = 0;     // a = Ks dt / ((phi - theta_r) d)
    double power = 0;    // 1 - eta
    double increase = 0; // (eta - 1) a
    double decrease = 0; // (1 - eta) a
    double inverse = 0;  // 1 / (1 - eta)
    double decay = 0;    // e^-a, the factor for eta = 1
    // (1 + z)^(1/(1-eta)) - 1 = z (b1 + z (b2 + ...)), the binomial series:
    // for z below kSeriesReach its remainder is below 1e-16 of the sum.
    std::array<double, 10> binomial{};
};

inline constexpr double kSeriesReach = 0.02;

// The water the binomial series of the drainage gives at z, by Estrin's
// scheme (the bottom layer's water waits on this sum every sub-step, and
// Horner's rule is a chain of ten multiply-adds), from -se0 and the layer's
// pore span and thickness: T a double or a vector, b(k) the k-th coefficient.
template <class T, class Coefficient>
[[gnu::always_inline]] inline T DrainageSeries(T negativeSe0, T z, const Coefficient& b, T poreSpan,
                                               T thickness)
{
    const T z2 = z * z;
    const T z4 = z2 * z2;
    const T low = (b(0) + b(1) * z) + (b(2) + b(3) * z) * z2;
    const T high = (b(4) + b(5) * z) + (b(6) + b(7) * z) * z2;
    const T sum = (low + high * z4) + (b(8) + b(9) * z) * (z4 * z4);
    return negativeSe0 * (z * sum) * poreSpan * thickness;
}

// factor multiplies the conductivity (the bottom drain factor; 1 leaves it
// as it is, to the bit).
inline DrainageConstants MakeDrainageConstants(const Layer& layer, double dt, double factor = 1)
{
    DrainageConstants c;
    const double eta = layer.exponent;
    const double conductivity = factor == 1 ? layer.satConductivity : factor * layer.satConductivity;
    c.rate = conductivity * dt / (layer.poreSpan * layer.thickness);
    c.power = 1.0 - eta;
    c.increase = (eta - 1.0) * c.rate;
    c.decrease = (1.0 - eta) * c.rate;
    c.inverse = 1.0 / (1.0 - eta);
    c.decay = std::exp(-c.rate);
    double b = 1;
    for (std::size_t k = 0; k < c.binomial.size(); ++k) {
        b *= (c.inverse - static_cast<double>(k)) / static_cast<double>(k + 1);
        c.binomial[k] = b;
    }
    return c;
}

// Free drainage from the bottom layer: the exact solution of dW/dt = -K(W)
// over dt, so it can never take more than the layer holds.
template <class Power>
[[gnu::always_inline]] inline double FreeDrainage(const Layer& layer, const DrainageConstants& c,
                                                  double water, const Power& power)
{
    const double se0 = layer.Saturation(water);
    if (!(se0 > 1e-12))
        return 0;
    const double eta = layer.exponent;
    double se1;
    if (eta > 1 && layer.wholeExponent > 0) {
        // se1 = se0 (1 + z)^(1/(1-eta)) with z = (eta - 1) a se0^(eta-1): over
        // one sub-step z is nearly always small, and the series spares the
        // two powers (and gives se0 - se1 without the cancellation).
        const double z = c.increase * power.Below(se0);
        if (z < kSeriesReach) {
            const auto b = [&c](std::size_t k) { return c.binomial[k]; };
            const double drained = DrainageSeries(-se0, z, b, layer.poreSpan, layer.thickness);
            return std::min(std::max(drained, 0.0), std::max(0.0, water - layer.residualWater));
        }
        se1 = se0 * std::pow(1.0 + z, c.inverse);
    } else if (eta == 1)
        se1 = se0 * c.decay;
    else if (eta > 1)
        se1 = std::pow(std::pow(se0, c.power) + c.increase, c.inverse);
    else
        se1 = std::pow(std::max(0.0, std::pow(se0, c.power) - c.decrease), c.inverse);
    const double drained = (se0 - se1) * layer.poreSpan * layer.thickness;
    return std::min(std::max(drained, 0.0), std::max(0.0, water - layer.residualWater));
}

} // namespace quilvan
