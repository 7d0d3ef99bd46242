#pragma once

#include "budget/engine_output_entries.h"
#include "budget/engine_output_layout.h"

#include <array>
#include <string>
#include <string_view>

namespace quilvan {

// Where the budget lives in the engine output (the layout itself is in
// engine_output_layout.h). Every window, the graphs and table.dat take their
// slot numbers from here.

inline constexpr int kMonthCount = 12;
inline constexpr int kBudgetQuantityCount = 17;
inline constexpr int kSummaryLabelSlot = BlockLabelSlot(kAnnualOutputBlock);

// The budget quantities, numbered as the rows of the budget table.
enum class BudgetQuantity {
    Precipitation = 1,
    Infiltration,
    InterceptEt,
    IntercepStore,
    Transpiration,
    NetRzDrain,
    RootUptake1,
    RootUptake2,
    FluxBetween,
    SoilEvap,
    EtPlant,
    TotalEt,
    Runoff,
    Drainage,
    Outflow,
    SoilStorage,
    Balance,
};

// All 17 in row order.
inline constexpr std::array<BudgetQuantity, kBudgetQuantityCount> kBudgetQuantities = [] {
    std::array<BudgetQuantity, kBudgetQuantityCount> all{};
    for (int r = 1; r <= kBudgetQuantityCount; ++r)
        all[static_cast<std::size_t>(r - 1)] = static_cast<BudgetQuantity>(r);
    return all;
}();

constexpr int RowNumber(BudgetQuantity quantity)
{
    return static_cast<int>(quantity);
}

// The row title shown in the budget table ("PRECIPITATION" ... "BALANCE").
std::string_view RowTitle(BudgetQuantity quantity);

// Slot numbers; month is 1..12 in simulated order.
constexpr int MonthValueSlot(BudgetQuantity quantity, int month)
{
    return BlockValueSlot(month, RowNumber(quantity));
}
constexpr int SummaryValueSlot(BudgetQuantity quantity)
{
    return BlockValueSlot(kAnnualOutputBlock, RowNumber(quantity));
}
constexpr int MonthLabelSlot(int month)
{
    return BlockLabelSlot(month);
}

// The slot texts, whole (15 characters).
inline std::string_view MonthValueText(const EngineOutputEntries& entries, BudgetQuantity quantity, int month)
{
    return entries.Slot(MonthValueSlot(quantity, month));
}
inline std::string_view SummaryValueText(const EngineOutputEntries& entries, BudgetQuantity quantity)
{
    return entries.Slot(SummaryValueSlot(quantity));
}
inline std::string_view MonthLabel(const EngineOutputEntries& entries, int month)
{
    return entries.Slot(MonthLabelSlot(month));
}
inline std::string_view SummaryLabel(const EngineOutputEntries& entries)
{
    return entries.Slot(kSummaryLabelSlot);
}

// The summary block's units slot names the unit of its values ("cm"). The
// windows show it as "(cm)"; empty when it names none.
inline constexpr int kSummaryUnitsSlot = BlockUnitsSlot(kAnnualOutputBlock);
constexpr int MonthUnitsSlot(int month)
{
    return BlockUnitsSlot(month);
}
std::string UnitCaption(const EngineOutputEntries& entries);

// The quantities a graph can plot: all but BALANCE.
constexpr bool IsPlottable(BudgetQuantity quantity)
{
    return RowNumber(quantity) >= 1 && quantity != BudgetQuantity::Balance;
}

// LeadingNumber of the month's slot: a text that is no number counts as 0.
double MonthValue(const EngineOutputEntries& entries, BudgetQuantity quantity, int month);

// The month labels carry the month in characters 1 to 4 and the year in 6 to
// 9 (OutputMonthLabel).
inline std::string_view MonthName(const EngineOutputEntries& entries, int month)
{
    return MonthLabel(entries, month).substr(0, kMonthLabelNameLength);
}
inline std::string_view MonthYear(const EngineOutputEntries& entries, int month)
{
    return MonthLabel(entries, month).substr(kMonthLabelYearStart, kMonthLabelYearLength);
}

// "Year: " and the year of month 1, followed by "-" and the year of month 12
// when the two texts differ.
std::string YearCaption(const EngineOutputEntries& entries);

} // namespace quilvan
