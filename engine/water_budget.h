#pragma once

#include "budget/budget_quantity.h"
#include "diagnostics.h"
#include "model_input.h"

#include <array>
#include <expected>
#include <vector>

namespace quilvan {

// The rows of a budget block are the budget table's quantities, in order.
inline constexpr int kBudgetRows = kBudgetQuantityCount;
inline constexpr int kBudgetBlocks = 13; // twelve months, then the year
inline constexpr int kAnnualBlock = 12;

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

struct WaterBudget {
    std::array<BudgetBlock, kBudgetBlocks> blocks;
    int cappedVapourDays = 0; // days whose vapour pressure was above saturation
};

// Everything the model did on one day, for the diagnostic file and tests.
struct DayRecord {
    int record = 0;    // 1-based, in simulation order
    int month = 0;     // simulation month 1..12
    int dayOfYear = 0; // J
    bool summer = false;
    double leafArea = 0;
    double tiltFactor = 1;
    double netRadiation = 0;
    double rain = 0;
    double throughfall = 0;
    double interceptET = 0;
    double canopyStore = 0;
    double infiltration = 0;
    double runoff = 0;
    double soilEvap = 0;
    std::array<double, 2> uptake{};
    std::array<double, 4> interfaceFlux{}; // down across the bottom of layers 1..4
    double drainage = 0;
    std::array<double, 5> water{}; // W_i at the end of the day
    double soilStorage = 0;
};

// Runs the year. A day that breaks an invariant or produces a value that is
// not finite stops the run with E501; when days is given it receives one
// record per day.
std::expected<WaterBudget, EngineFailure> RunWaterBalance(const ModelInput& input,
                                                          std::vector<DayRecord>* days = nullptr);

} // namespace quilvan
