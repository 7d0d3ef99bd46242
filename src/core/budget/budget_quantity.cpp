#include "budget/budget_quantity.h"

#include "budget/budget_years.h"

#include "common/leading_number.h"
#include "common/text.h"

namespace quilvan {

namespace {

constexpr std::array<std::string_view, kBudgetQuantityCount> kRowTitles = {
    "PRECIPITATION", "INFILTRATION",  "INTERCEPT-ET", "INTERCEP-STORE", "TRANSPIRATION", "NET RZ DRAIN",
    "ROOT UPTAKE 1", "ROOT UPTAKE 2", "FLUX BETWEEN", "SOIL EVAP",      "ET PLANT",      "TOTAL ET",
    "RUNOFF",        "DRAINAGE",      "OUTFLOW",      "SOIL STORAGE",   "BALANCE",
};

} // namespace

std::string_view RowTitle(BudgetQuantity quantity)
{
    return kRowTitles[static_cast<std::size_t>(RowNumber(quantity) - 1)];
}

double MonthValue(const EngineOutputEntries& entries, BudgetQuantity quantity, int month)
{
    return LeadingNumber(MonthValueText(entries, quantity, month));
}

std::string UnitCaption(const EngineOutputEntries& entries)
{
    const std::string_view unit = TrimBlanks(entries.Slot(kSummaryUnitsSlot));
    return unit.empty() ? std::string() : "(" + std::string(unit) + ")";
}

std::string YearCaption(const EngineOutputEntries& entries)
{
    return "Year: " + YearLabel(entries);
}

} // namespace quilvan
