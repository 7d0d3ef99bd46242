/*
 * Builds the label and text strings of the engine output from slot, block and month numbers.
 */
#include "budget/engine_output_layout.h"

#include "budget/budget_quantity.h"

#include <array>
#include <cstdio>

namespace quilvan {

// Ties the block size to the quantity list, 3 + 17 = 20, so a new quantity stops the build until
// the layout follows.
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
    // Relies on quantity values being table rows: slot 5 is block 1, offset 3, hence row 1.
    return RowTitle(static_cast<BudgetQuantity>(place.row));
}

std::string OutputBlockNumberText(int block)
{
    char number[16];
    std::snprintf(number, sizeof number, "%02d", block);
    return number;
}

std::string OutputMonthLabel(int calendarMonth, int year)
{
    static constexpr std::array<const char*, 12> kNames = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                           "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // calendarMonth must be 1 to 12, as the index is unchecked; 10 gives OCT.
    return std::string(kNames[static_cast<std::size_t>(calendarMonth - 1)]) + ". " + std::to_string(year);
}

} // namespace quilvan
