/*
 * Turns the text of one range option into a SlotRange, trying the name as a model section key
 * first and as a data file slot after that. Either way the name is replaced by its canonical
 * spelling before it is compared with the earlier ranges, so two spellings of one slot still count
 * as a repeat.
 */
#include "batch/field_ranges.h"

#include "batch/model_run.h"

#include "data/data_file.h"

namespace quilvan::batch {

std::expected<SlotRange, Failure> ReadSlotRange(std::string_view option, std::string_view text,
                                                const std::vector<SlotRange>& earlier)
{
    const std::string lead = std::string(option) + " ";
    auto range = ParseFieldRange(text);
    if (!range)
        return UsageError(lead + range.error());
    if (const ModelKey* key = FindModelKey(range->name)) {
        range->name = std::string(key->name);
        if (key->count != 1)
            return UsageError(lead + range->name + ": holds " + std::to_string(key->count) +
                              " numbers, one a month; only keys of one number are varied");
        // ModelValue checks text, so each bound is written in its shortest form, which reads back
        // as the same double: the number checked is exactly the number kept.
        for (const double bound : {range->low, range->high}) {
            std::string number;
            AppendShortest(number, bound);
            if (auto checked = ModelValue(*key, number); !checked)
                return UsageError(lead + "\"" + std::string(text) + "\": " + checked.error());
        }
        for (const SlotRange& other : earlier)
            if (other.range.name == range->name)
                return UsageError(lead + range->name + " is named twice");
        return SlotRange{*range, {}, key};
    }
    const auto slot = SlotOfName(range->name);
    if (!slot)
        return UsageError(lead + "\"" + std::string(text) + "\": " + slot.error());
    const DataField& field = *slot->field;
    range->name = SlotName(*slot);
    // The message below tests the first two conditions in this same order, so its last branch is
    // reached only by a numeric field of another reading.
    if (field.line == FileLine::None || HoldsText(field.line) || field.reading != Reading::Reformat)
        return UsageError(lead + range->name + ": " +
                          (field.line == FileLine::None ? "a built-in constant, never read from a data file"
                           : HoldsText(field.line)      ? "a text, not a number"
                                                        : "a count; only values with decimals are varied"));
    for (const SlotRange& other : earlier)
        if (other.range.name == range->name)
            return UsageError(lead + range->name + " is named twice");
    return SlotRange{*range, *slot};
}

} // namespace quilvan::batch
