#pragma once

// Water table: the steady flux between the centre of the bottom layer and a water table below the profile.
// Units: suctions and heights in cm of water, fluxes in cm d-1 (positive down), water in cm.
// After Gardner (1958), steady Darcy-Buckingham flow through the bottom layer's soil; the engine model's
// section 6.3.

#include "processes/model_types.h"
#include "processes/soil_layer.h"
#include "processes/water_table_column.h"

#include <algorithm>
#include <array>
#include <span>

namespace quilvan {

// The link between the bottom layer (its centre at suction s) and a table
// gap cm below that centre, through soil with the layer's hydraulic
// functions: the steady flux q solves gap = integral from 0 to s of
// ds' / (1 - q / (f K(s'))), f the bottom drain factor. q is 0 when s equals
// the gap, negative (capillary rise) when s is larger, and between 0 and
// f K(s) when it is smaller. The flux is tabulated once on suctions evenly
// spaced in log s (one of them the gap itself, so that equilibrium is exact)
// and read by monotone cubic interpolation.
class WaterTableLink {
public:
    static constexpr std::size_t kNodes = kColumnNodes;
    static constexpr double kLowestSuction = 1e-3; // cm

    // bottom must outlive the link (the link keeps nothing of it but numbers).
    WaterTableLink(const Layer& bottom, double gap, double factor);

    // q at a suction of the bottom layer, cm d-1; 0 with a closed bottom.
    double Flux(double suction) const
    {
        std::size_t interval = 0;
        return Flux(suction, interval);
    }
    // The same starting from the interval of the last call (kept by the
    // caller in interval): the soil loop asks at a suction that barely
    // changes from one sub-step to the next.
    double Flux(double suction, std::size_t& interval) const;

    // The water that leaves the bottom layer downward over dt days (negative
    // when it rises) from water and the suction it has there: q dt, limited
    // to the water above residual going down and the room below saturation
    // coming up, and to the transfer that reaches equilibrium with the table
    // (so that it never overshoots).
    double Transfer(double water, double suction, double dt, std::size_t& interval) const;
    double Transfer(double water, double suction, double dt) const
    {
        std::size_t interval = 0;
        return Transfer(water, suction, dt, interval);
    }

    // The most the link can move from water at that suction before it
    // reaches equilibrium with the table (or the layer is empty or full),
    // however long it runs.
    double Reach(double water, double suction) const;

    // The same link: made for the same soil, gap and factor.
    bool IsFor(const Layer& bottom, double gap, double factor) const;

    double Gap() const { return m_gap; }
    // What Transfer reads, for the batched model, whose lanes read it in vectors.
    bool Closed() const { return m_closed; }
    const std::array<double, 4>& Cubic(std::size_t interval) const { return m_cubic[interval]; }
    double ResidualWater() const { return m_residualWater; }
    double FullWater() const { return m_fullWater; }
    double WetEquilibrium() const { return m_wetEquilibrium; }
    double DryEquilibrium() const { return m_dryEquilibrium; }
    double Factor() const { return m_factor; }
    // The tabulated suctions and fluxes (for the tests).
    std::span<const double> Suctions() const { return m_suction; }
    std::span<const double> Fluxes() const { return m_flux; }

private:
    void Tabulate(const Layer& bottom);

    // What the table was made from.
    RetentionCurve m_curve;
    std::array<double, 5> m_soil{}; // porosity, residual, Ks, exponent, thickness

    double m_gap;
    double m_factor;
    double m_residualWater;
    double m_fullWater;
    double m_wetEquilibrium = 0; // water below which the table lifts water
    double m_dryEquilibrium = 0; // water above which it takes water
    bool m_closed = false;
    std::array<double, kNodes> m_suction{};
    std::array<double, kNodes> m_flux{};
    // Per interval, q(s) = c0 + t (c1 + t (c2 + t c3)) with t = s - s_k.
    std::array<std::array<double, 4>, kNodes - 1> m_cubic{};
};

// The gap from the centre of the bottom layer down to the water table
// (p.options.waterTableDepth, which must be set).
double WaterTableGap(const ModelParameters& p);

// The link of the last soil, gap and factor this thread asked for, made
// when it changes: a year's run asks for it once, and the years of a run or
// the runs of a sweep that keep the bottom layer share it. It stays valid
// until this thread asks for another.
const WaterTableLink& ThreadWaterTableLink(const Layer& bottom, double gap, double factor);

// Inlined: the soil loop calls these every sub-step.
[[gnu::always_inline]] inline double WaterTableLink::Flux(double suction, std::size_t& interval) const
{
    if (m_closed)
        return 0;
    if (!(suction > m_suction[0]))
        return m_flux[0];
    if (!(suction < m_suction[kNodes - 1]))
        return m_flux[kNodes - 1];
    if (!(interval < kNodes - 1 && suction >= m_suction[interval] && suction < m_suction[interval + 1])) {
        // The interval by halving without branches: kNodes is a power of two.
        static_assert((kNodes & (kNodes - 1)) == 0);
        std::size_t base = 0;
        for (std::size_t half = kNodes / 2; half > 0; half /= 2)
            base = m_suction[base + half] <= suction ? base + half : base;
        interval = base;
    }
    const auto& c = m_cubic[interval];
    const double t = suction - m_suction[interval];
    return c[0] + t * (c[1] + t * (c[2] + t * c[3]));
}

[[gnu::always_inline]] inline double WaterTableLink::Transfer(double water, double suction, double dt,
                                                              std::size_t& interval) const
{
    const double q = Flux(suction, interval);
    if (q > 0)
        return std::min(q * dt, std::min(std::max(0.0, water - m_residualWater),
                                         std::max(0.0, water - m_dryEquilibrium)));
    if (q < 0)
        return -std::min(
            -q * dt, std::min(std::max(0.0, m_fullWater - water), std::max(0.0, m_wetEquilibrium - water)));
    return 0;
}

} // namespace quilvan
