#pragma once

#include "budget/budget_quantity.h"
#include "budget/engine_output_layout.h"
#include "input/diagnostics.h"
#include "input/model_input.h"
#include "processes/day_record.h"
#include "processes/soil_layer.h"
#include "processes/solar_day.h"

#include <array>
#include <expected>
#include <optional>
#include <span>
#include <vector>

namespace quilvan {

// The rows of a budget block are the budget table's quantities, in order.
inline constexpr int kBudgetRows = kBudgetQuantityCount;
inline constexpr int kBudgetBlocks = kOutputBlockCount; // twelve months, then the year
inline constexpr int kAnnualBlock = kAnnualOutputBlock - 1;

// One column of the budget (a month or the year), in cm, with the states at
// its start that the balance and the identities need.
struct BudgetBlock {
    std::array<double, kBudgetRows> values{};
    double soilStart = 0;
    double canopyStart = 0;
    double layer1Start = 0;
    double layer1End = 0;
    double rootZoneStart = 0;
    double rootZoneEnd = 0;

    double& operator[](BudgetQuantity row) { return values[static_cast<std::size_t>(RowNumber(row) - 1)]; }
    double operator[](BudgetQuantity row) const
    {
        return values[static_cast<std::size_t>(RowNumber(row) - 1)];
    }
};

// The days on which the soil water loop would have taken more sub-steps than
// its cap allows, and the first of them.
struct SubStepCapDays {
    int days = 0;
    int firstRecord = 0;
    int firstDayOfYear = 0;
    int firstLayer = 0;
    int steps = 0; // the sub-steps of the first, the cap
};

struct WaterBudget {
    std::array<BudgetBlock, kBudgetBlocks> blocks;
    int cappedVapourDays = 0; // days whose vapour pressure was above saturation
    SubStepCapDays subStepCap;
};

// The water the model carries from one day to the next, and from the end of
// one year to the start of the next.
struct ModelState {
    std::vector<double> water; // W_i, cm
    double canopy = 0;         // C, cm

    // The state a run starts from: the initial water of every layer, a dry canopy.
    static ModelState Initial(const ModelParameters& p);
};

// The budget's bookkeeping, the scalar and the batched model alike: the
// soil's water (the sum of the layers', in order), the states a block opens
// and closes with, what a day adds to a block and what a closed block
// derives from its sums (ROOT UPTAKE 2 and the root zone's bottom as the
// model section's roots have them).
double SoilWaterSum(std::span<const double> water);
void OpenBudgetBlock(BudgetBlock& block, const ModelParameters& p, std::span<const double> water,
                     double canopy);
void CloseBudgetBlock(BudgetBlock& block, const ModelParameters& p, std::span<const double> water,
                      double canopy);
void AddDayToBlock(BudgetBlock& block, const ModelParameters& p, const DayRecord& day);
void DeriveBudgetBlock(BudgetBlock& block, const ModelParameters& p);

// Runs the year. A day that breaks an invariant or produces a value that is
// not finite stops the run with E501; when days is given it receives one
// record per day.
std::expected<WaterBudget, EngineFailure> RunWaterBalance(const ModelInput& input,
                                                          std::vector<DayRecord>* days = nullptr);

// The same from a given state, which receives the state at the end of the year.
// beamRatios, when given, is the table of beam ratios to read and fill (it
// is replaced when it belongs to another site); without it the run uses
// its thread's table (ThreadBeamRatios).
std::expected<WaterBudget, EngineFailure>
RunWaterBalance(const ModelInput& input, ModelState& state, std::vector<DayRecord>* days = nullptr,
                std::optional<BeamRatioTable>* beamRatios = nullptr);

// The checks every simulated day passes, the scalar and the batched model
// alike: every water amount finite, each layer's water within [0, full], the
// canopy's store not below 0 (to 1e-9 cm). A failure (E501) names the day.
std::optional<EngineFailure> CheckDayState(const DayRecord& day, std::span<const Layer> layers,
                                           std::span<const double> water, double canopy);

} // namespace quilvan
