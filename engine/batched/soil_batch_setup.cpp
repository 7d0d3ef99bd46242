/*
 * Spreads each run's layers, bottom and daily demands over the lane arrays that the soil loop
 * reads. SetLayers resets the whole batch, so it comes first; SetBottom may then change a lane's
 * bottom, and SetDay fills in the rates of each day. Drainage constants are kept from day to day
 * with the sub-step count they were made for, and SetBottom clears that count to have them made
 * again.
 */
#include "batched/soil_batch.h"

#include "processes/water_table.h"

#include <algorithm>
#include <limits>

namespace quilvan::batched {

void SetLayers(SoilBatch& batch, int lanes, const std::array<const Layer*, kMaxLanes>& runLayers, int layers,
               int rootLayers)
{
    batch = SoilBatch{};
    batch.lanes = lanes;
    batch.layers = layers;
    // Roots in 5 layers of a 4-layer profile give min(5, 4) - 2 = 2 deep layers; the default of 2
    // gives none.
    batch.deepRoots = std::max(0, std::min(rootLayers, layers) - 2);
    batch.bottomFactor.v.fill(1);
    batch.runLayers = runLayers;
    // Lane 0 proposes the shared exponent and any lane that differs sets it to 0. It cannot come
    // back from 0, as a later lane either differs again or is 0 itself.
    const int shared = runLayers[0][0].wholeExponent;
    batch.sharedExponent = shared == 10 || shared == 11 ? shared : 0;
    for (int lane = 0; lane < lanes; ++lane) {
        const auto l = static_cast<std::size_t>(lane);
        const Layer* run = runLayers[l];
        for (std::size_t k = 0; k < static_cast<std::size_t>(layers); ++k) {
            const Layer& layer = run[k];
            LayerLanes& c = batch.layer[k];
            c.perThickness[l] = layer.perThickness;
            c.residual[l] = layer.residual;
            c.perPoreSpan[l] = layer.perPoreSpan;
            c.satConductivity[l] = layer.satConductivity;
            c.fullWater[l] = layer.fullWater;
            c.residualWater[l] = layer.residualWater;
            c.poreSpan[l] = layer.poreSpan;
            c.thickness[l] = layer.thickness;
            // The inverse of the distance between layer midpoints: thicknesses of 10 and 30 give 2
            // / 40 = 0.05.
            if (k + 1 < static_cast<std::size_t>(layers))
                batch.perDz[k][l] = 2.0 / (layer.thickness + run[k + 1].thickness);
        }
        // The top layer's exponent stands for the whole run, so a run's layers must share it.
        const int whole = run[0].wholeExponent;
        if (whole != batch.sharedExponent)
            batch.sharedExponent = 0;
        batch.anyFractional = batch.anyFractional || whole == 0;
        // An exponent of 10 sets bits 1 and 3, and 9, one below it, sets bits 0 and 3. Seven bits
        // hold whole exponents up to 127.
        for (std::size_t bit = 0; bit < batch.exponentBit.size(); ++bit) {
            batch.exponentBit[bit][l] = whole >> bit & 1;
            batch.belowExponentBit[bit][l] = whole > 1 ? (whole - 1) >> bit & 1 : 0;
        }
        batch.seriesDrainage[l] = run[0].exponent > 1 && whole > 0 ? 1 : 0;
    }
}

void SetBottom(SoilBatch& batch, int lane, double bottomFactor, const WaterTableLink* waterTable)
{
    const auto l = static_cast<std::size_t>(lane);
    batch.bottomFactor[l] = bottomFactor;
    batch.waterTable[l] = waterTable;
    batch.drainageSteps[l] = 0; // the drainage's constants take the factor
    if (waterTable)
        batch.tableLanes |= 1u << lane;
    else
        batch.tableLanes &= ~(1u << lane);
    // No piece read yet: the lane's first sub-step reads the link.
    SoilBatch::TableLanes& t = batch.table;
    t.low[l] = std::numeric_limits<double>::infinity();
    t.high[l] = -std::numeric_limits<double>::infinity();
    // A lane without a link keeps whatever the remaining table fields held; its cleared bit in
    // tableLanes marks it as draining freely.
    if (!waterTable)
        return;
    t.lowest[l] = waterTable->Suctions().front();
    t.residualWater[l] = waterTable->ResidualWater();
    t.fullWater[l] = waterTable->FullWater();
    t.wetEquilibrium[l] = waterTable->WetEquilibrium();
    t.dryEquilibrium[l] = waterTable->DryEquilibrium();
}

void SetDay(SoilBatch& batch, int lane, double throughfall, double soilEvap,
            const std::array<double, 2>& uptake, std::size_t season, int steps)
{
    SoilDemand demand;
    demand.throughfall = throughfall;
    demand.soilEvap = soilEvap;
    demand.uptake = {uptake[0], uptake[1]};
    SetDay(batch, lane, demand, season, steps);
}

void SetDay(SoilBatch& batch, int lane, const SoilDemand& demand, std::size_t season, int steps)
{
    const auto l = static_cast<std::size_t>(lane);
    const Layer* run = batch.runLayers[l];
    // Steps must be at least 1. With 4 steps dt is 0.25, and a throughfall of 2 cm arrives as 0.5
    // cm per sub-step.
    const double dt = 1.0 / steps;
    batch.steps[l] = steps;
    batch.dt[l] = dt;
    batch.arriving[l] = demand.throughfall * dt;
    batch.entry[l] = run[0].satConductivity * dt;
    batch.evaporation[l] = demand.soilEvap * dt;
    for (std::size_t k = 0; k < 2; ++k) {
        batch.uptakeRate[k][l] = demand.uptake[k] * dt;
        batch.limitWater[k][l] = k < static_cast<std::size_t>(batch.layers) ? run[k].limitWater[season] : 0;
    }
    // Deep slot 0 is the third layer, hence the offset of 2 into the demands and the run's layers.
    for (std::size_t k = 0; k < static_cast<std::size_t>(batch.deepRoots); ++k) {
        batch.deepRate[k][l] = demand.uptake[k + 2] * dt;
        batch.deepLimit[k][l] = run[k + 2].limitWater[season];
    }
    // They depend on the sub-steps alone, which mostly stay from day to day.
    if (batch.drainageSteps[l] == steps)
        return;
    batch.drainageSteps[l] = steps;
    const DrainageConstants drainage =
        MakeDrainageConstants(run[static_cast<std::size_t>(batch.layers) - 1], dt, batch.bottomFactor[l]);
    batch.drainage[l] = drainage;
    batch.drainageIncrease[l] = drainage.increase;
    for (std::size_t k = 0; k < drainage.binomial.size(); ++k)
        batch.drainageBinomial[k][l] = drainage.binomial[k];
}

} // namespace quilvan::batched
