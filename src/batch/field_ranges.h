#pragma once

#include "batch/batch_command.h"
#include "batch/model_run.h"

#include "calibrate/field_range.h"
#include "data/data_fields.h"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan::batch {

// A field a plan or a fit moves, its slot found, or a key of the model
// section (then modelKey is set and slot is empty).
struct SlotRange {
    FieldRange range; // its name as --set writes the slot or the key
    FieldSlot slot;
    const ModelKey* modelKey = nullptr;

    // The column it is of a plan, or of a fit's sets.
    Override Column() const { return Override{slot, {}, modelKey}; }
};

// The text of one --field or --fit (option names it in a refusal). The field
// must be a number the data file keeps with decimals: a text, a count or a
// built-in constant is refused, as is a slot named twice among earlier. A
// key of the model section must hold one number (not one a month), and
// LOW and HIGH must lie in its range.
std::expected<SlotRange, Failure> ReadSlotRange(std::string_view option, std::string_view text,
                                                const std::vector<SlotRange>& earlier);

} // namespace quilvan::batch
