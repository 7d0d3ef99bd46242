#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quilvan {

// The layout of the engine output, the one description the engine's writer
// and the front end's reader share. Slot 1 is the heading; then 13 blocks of
// 20 slots, blocks 1 to 12 the simulated months in order and block 13 the
// year. A block holds its number, its label, the units and the 17 budget
// quantities in row order. In the file each slot is one line, "LABEL: text".

// Each slot's text is at most 15 characters; the reader keeps 15. The label
// ends at the line's first colon, which a blank follows.
inline constexpr char kOutputLabelEnd = ':';
inline constexpr int kOutputSlotWidth = 15;

inline constexpr int kOutputBlockCount = 13;
inline constexpr int kOutputBlockSlots = 20;
inline constexpr int kAnnualOutputBlock = 13;
inline constexpr int kOutputSlotCount = 1 + kOutputBlockCount * kOutputBlockSlots;

inline constexpr std::string_view kOutputHeadingLabel = "QUILVAN ENGINE";
inline constexpr std::string_view kOutputHeadingText = "WATER BUDGET";
inline constexpr std::string_view kBlockNumberLabel = "BLOCK";
inline constexpr std::string_view kBlockMonthLabel = "MONTH";
inline constexpr std::string_view kBlockUnitsLabel = "UNITS";
inline constexpr std::string_view kBlockUnitsText = "cm";
inline constexpr std::string_view kAnnualBlockText = "ANNUAL";

// Slot numbers of block b (1..13); row is the budget table's row 1..17.
constexpr int BlockNumberSlot(int block)
{
    return 2 + kOutputBlockSlots * (block - 1);
}
constexpr int BlockLabelSlot(int block)
{
    return BlockNumberSlot(block) + 1;
}
constexpr int BlockUnitsSlot(int block)
{
    return BlockNumberSlot(block) + 2;
}
constexpr int BlockValueSlot(int block, int row)
{
    return BlockUnitsSlot(block) + row;
}

// What a slot holds.
enum class OutputSlotKind { Heading, BlockNumber, BlockLabel, Units, Value };
struct OutputSlotPlace {
    OutputSlotKind kind = OutputSlotKind::Heading;
    int block = 0; // 1..13, 0 for the heading
    int row = 0;   // 1..17 for a value
};

constexpr OutputSlotPlace PlaceOfSlot(int slot)
{
    if (slot <= 1)
        return {};
    const int block = (slot - 2) / kOutputBlockSlots + 1;
    const int offset = slot - BlockNumberSlot(block);
    if (offset == 0)
        return {OutputSlotKind::BlockNumber, block, 0};
    if (offset == 1)
        return {OutputSlotKind::BlockLabel, block, 0};
    if (offset == 2)
        return {OutputSlotKind::Units, block, 0};
    return {OutputSlotKind::Value, block, offset - 2};
}

// The label the file writes in front of the colon of slot (1..261): the
// heading's, the block lines' or the row title of the quantity.
std::string_view OutputSlotLabel(int slot);

// A block's number as its slot holds it: "01" to "13".
std::string OutputBlockNumberText(int block);

// A month block's label: the calendar month's three letters, a full stop, a
// blank and the year ("OCT. 2001"), so that characters 1 to 4 name the month
// and characters 6 to 9 hold the year, where the reader takes them.
inline constexpr std::size_t kMonthLabelNameLength = 4;
inline constexpr std::size_t kMonthLabelYearStart = 5;
inline constexpr std::size_t kMonthLabelYearLength = 4;
std::string OutputMonthLabel(int calendarMonth, int year);

} // namespace quilvan
