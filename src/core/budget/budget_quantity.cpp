#include "budget/budget_quantity.h"

#include "budget/budget_years.h"

#include "common/leading_number.h"
#include "common/text.h"

namespace quilvan {

namespace {

// The one table of the quantities: the budget table's row title, and the
// name with its unit that the machine outputs (CSV, JSON) use. Every value
// is in cm, the unit the engine's blocks name.
struct QuantityNames {
    std::string_view title;
    std::string_view column;
};

constexpr std::array<QuantityNames, kBudgetQuantityCount> kQuantityNames = {{
    {"PRECIPITATION", "precipitation_cm"},
    {"INFILTRATION", "infiltration_cm"},
    {"INTERCEPT-ET", "intercept_et_cm"},
    {"INTERCEP-STORE", "intercept_store_cm"},
    {"TRANSPIRATION", "transpiration_cm"},
    {"NET RZ DRAIN", "net_rz_drain_cm"},
    {"ROOT UPTAKE 1", "root_uptake_1_cm"},
    {"ROOT UPTAKE 2", "root_uptake_2_cm"},
    {"FLUX BETWEEN", "flux_between_cm"},
    {"SOIL EVAP", "soil_evap_cm"},
    {"ET PLANT", "et_plant_cm"},
    {"TOTAL ET", "total_et_cm"},
    {"RUNOFF", "runoff_cm"},
    {"DRAINAGE", "drainage_cm"},
    {"OUTFLOW", "outflow_cm"},
    {"SOIL STORAGE", "soil_storage_cm"},
    {"BALANCE", "balance_cm"},
}};

const QuantityNames& NamesOf(BudgetQuantity quantity)
{
    return kQuantityNames[static_cast<std::size_t>(RowNumber(quantity) - 1)];
}

} // namespace

std::string_view RowTitle(BudgetQuantity quantity)
{
    return NamesOf(quantity).title;
}

std::string_view ColumnName(BudgetQuantity quantity)
{
    return NamesOf(quantity).column;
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
