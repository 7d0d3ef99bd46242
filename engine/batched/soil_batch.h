#pragma once

// The day's soil water loop of several runs at once, one run a lane of the
// widest vectors the processor has (AVX-512, AVX2 or 128-bit, chosen when
// the program runs). Every value a run has of its own is held as a
// structure of arrays, lane by lane. Each lane gives the bits the scalar
// loop (processes/soil_water.h) gives for that run: the common path is the
// scalar loop's operations in vector form, in the same order and never
// fused, and a lane that leaves it takes the scalar operations for that
// step (lane_soil_water.h). A lane's sub-steps are its own: a lane that
// needs fewer than the others stands still, masked, once its day is done.

#include "batched/lane_soil_water.h"
#include "processes/soil_layer.h"
#include "processes/soil_water.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace quilvan::batched {

// Doubles in the widest vector any target has.
inline constexpr std::size_t kMaxLanes = 8;
inline constexpr std::size_t kMaxLayers = 5;

struct alignas(64) Lanes {
    std::array<double, kMaxLanes> v{};
    double& operator[](std::size_t lane) { return v[lane]; }
    double operator[](std::size_t lane) const { return v[lane]; }
    double* data() { return v.data(); }
    const double* data() const { return v.data(); }
};

// One layer's constants in every lane, as the loop reads them.
struct LayerLanes {
    Lanes perThickness;
    Lanes residual;
    Lanes perPoreSpan;
    Lanes satConductivity;
    Lanes fullWater;
    Lanes residualWater;
    Lanes poreSpan;
    Lanes thickness;
};

// The runs of a batch as the soil loop sees them: constants set when the
// batch is made (SetLayers), the day's rates and sub-steps (SetDay), the
// water, which the day leaves as it ends, and the day's fluxes.
struct SoilBatch {
    int lanes = 0;  // runs in the batch, at most BatchLanes()
    int layers = 0; // the same in every run
    std::array<const Layer*, kMaxLanes> runLayers{};
    std::array<LayerLanes, kMaxLayers> layer;
    std::array<Lanes, kMaxLayers - 1> perDz; // between layers k and k + 1
    // Se^eta: 10 or 11 in every lane (the products written out), or 0: each
    // lane's own, by squarings where it is whole (bit k of it in
    // exponentBit[k]) and by pow where it is not (anyFractional).
    int sharedExponent = 0;
    std::array<Lanes, 7> exponentBit;
    std::array<Lanes, 7> belowExponentBit; // of eta - 1, for the drainage series
    Lanes seriesDrainage;                  // 1 where eta > 1 is whole
    bool anyFractional = false;
    // Roots below layer 2 (roots in every layer), as many in every lane.
    int deepRoots = 0;
    // The bottom of each lane's profile: free drainage at the bottom layer's
    // conductivity times bottomFactor, or its link to a water table (a bit
    // in tableLanes), which may lift water into the layer.
    Lanes bottomFactor;
    std::array<const WaterTableLink*, kMaxLanes> waterTable{};
    unsigned tableLanes = 0;
    // Each link's piece of its curve that the lane read last (its suctions
    // [low, high), its cubic in the suction from low), where the vector loop
    // reads it while the bottom's suction stays there, and what the
    // transfer is limited by.
    struct TableLanes {
        Lanes low;
        Lanes high;
        Lanes lowest; // the link's lowest suction: at or below it, its flux there
        std::array<Lanes, 4> cubic;
        Lanes residualWater;
        Lanes fullWater;
        Lanes wetEquilibrium;
        Lanes dryEquilibrium;
    } table;

    // The day's.
    std::array<int, kMaxLanes> steps{};
    Lanes dt;
    Lanes arriving;                  // throughfall dt
    Lanes entry;                     // Ks_1 dt
    Lanes evaporation;               // E_s dt
    std::array<Lanes, 2> uptakeRate; // U_i dt
    std::array<Lanes, 2> limitWater; // theta_lim d of the season
    std::array<Lanes, 3> deepRate;   // of layers 3 to 5
    std::array<Lanes, 3> deepLimit;
    std::array<DrainageConstants, kMaxLanes> drainage;
    std::array<int, kMaxLanes> drainageSteps{}; // the sub-steps drainage is for
    Lanes drainageIncrease;
    std::array<Lanes, 10> drainageBinomial;

    std::array<Lanes, kMaxLayers> water;

    // The day's sub-steps (DaySubStepsBatch): each run's Nsub and cap, set
    // with the batch, the day's throughfall, and what they give.
    Lanes nsub;
    Lanes cap;
    Lanes dayThroughfall;
    std::array<int, kMaxLanes> daySteps{};
    std::array<int, kMaxLanes> cappedLayer{}; // 1-based, 0: the day needs no more

    // The day's fluxes, cm.
    Lanes infiltration;
    Lanes runoff;
    Lanes soilEvap;
    std::array<Lanes, 2> uptake;
    std::array<Lanes, 3> deepUptake;
    std::array<Lanes, 4> interfaceFlux;
    Lanes drainageOut;
};

// The runs' layers (each run's must outlive the batch, and hold `layers`),
// and their root layers (RootLayerCount, the same in every run).
void SetLayers(SoilBatch& batch, int lanes, const std::array<const Layer*, kMaxLanes>& runLayers, int layers,
               int rootLayers = 2);

// The bottom of lane `lane`'s profile, as SoilDemand has it (the link must
// outlive the batch's days).
void SetBottom(SoilBatch& batch, int lane, double bottomFactor, const WaterTableLink* waterTable);

// The day's rates of lane `lane` (cm d-1; throughfall cm), its season's
// limits and its sub-steps.
void SetDay(SoilBatch& batch, int lane, const SoilDemand& demand, std::size_t season, int steps);
void SetDay(SoilBatch& batch, int lane, double throughfall, double soilEvap,
            const std::array<double, 2>& uptake, std::size_t season, int steps);

// The day's sub-steps of every lane, from its water and the day's
// throughfall: as DaySubSteps gives them for each run.
void DaySubStepsBatch(SoilBatch& batch);

// One day of every lane: as SoilWaterDay for each run, to the bit.
void SoilWaterBatchDay(SoilBatch& batch);

// The runs a batch holds with the vectors chosen on this processor (within
// the cap of CapIsa), and the name of that choice ("AVX2").
int BatchLanes();
std::string_view BatchTargetName();

} // namespace quilvan::batched
