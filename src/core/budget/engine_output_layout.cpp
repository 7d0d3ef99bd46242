#include "budget/engine_output_layout.h"

#include "budget/budget_quantity.h"

namespace quilvan {

static_assert(kOutputSlotCount == EngineOutputEntries::kCount);
static_assert(kOutputBlockSlots == 3 + kBudgetQuantityCount);

std::string_view OutputSlotLabel(int slot)
{
    const OutputSlotPlace place = PlaceOfSlot(slot);
    switch (place.kind) {
    case OutputSlotKind::Heading:
        return kOutputHeadingLabel;
    case OutputSlotKind::BlockNumber:
        return kBlockNumberLabel;
    case OutputSlotKind::BlockLabel:
        return kBlockMonthLabel;
    case OutputSlotKind::Units:
        return kBlockUnitsLabel;
    case OutputSlotKind::Value:
        break;
    }
    return RowTitle(static_cast<BudgetQuantity>(place.row));
}

} // namespace quilvan
