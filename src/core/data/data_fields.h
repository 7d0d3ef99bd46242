#pragma once

#include "data/input_data_set.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace quilvan {

// The line of the data file that carries a field. Lines of a layer block come
// once per layer; the others once.
enum class FileLine {
    None, // never in the file
    Site,
    LayerCount,
    LayerTitle,
    LayerParameters,
    LayerExtra,
    Exponent,
    SoilWater,
    SoilWaterPotential,
    MiscCount,
    MiscTitle,
    Thickness,
    InitialWater,
    FieldCapacity,
    AirAndCanopy,
    RootArea,
    RootPercent,
    SoilFlux,
    Interception,
    LeafDates,
    Stomata,
    Potential, // stays last: the reader's tables are sized by it
};

// How the reader turns a field's item into its text: numbers to three
// decimals, or to their plain text (counts).
enum class Reading { Reformat, Plain };

using FieldMember = std::variant<std::string InputDataSet::*, LayerTexts InputDataSet::*,
                                 RootTexts InputDataSet::*, SoilWaterTexts InputDataSet::*>;

// One parameter field of the data set. Its slots are values x layers: 1 x 1
// for a single value, 1 x 5 or 1 x 2 for a value per layer, 9 x 5 for the
// soil water tables. On a line of a layer block a field takes the slot of
// that block's layer; on any other line all its slots, in order.
struct DataField {
    std::string_view name; // the member's name
    FieldMember member;
    int values;
    int layers;
    FileLine line;
    int position; // its place among the fields of its line, from 0
    Reading reading;
    std::string_view caption; // the page's label; empty when on no page
};

// Every parameter field, in the declared order of the data set. The climate
// section is not among them: it is lines, not fields.
std::span<const DataField> DataFields();

// The field of that name; the program's own names only, so a name that is
// not there is a fault of the caller and stops the program.
const DataField& FieldNamed(std::string_view name);

// The field a member of the data set belongs to, for naming it; every
// member that is a field is in the registry, so one that is not stops the
// program.
const DataField& FieldOf(const FieldMember& member);

// One text of the data set: a field and, 1-based, its value and its layer.
struct FieldSlot {
    const DataField* field = nullptr;
    int value = 1;
    int layer = 1;
};

std::string& SlotText(InputDataSet& dataSet, const FieldSlot& slot);
const std::string& SlotText(const InputDataSet& dataSet, const FieldSlot& slot);

// The slot as a user writes it: "Aspect", "Porosity[2]" (layer 2),
// "SoilWater[3][2]" (value 3 of layer 2).
std::string SlotName(const FieldSlot& slot);

// The slot a name of that form stands for; std::nullopt for an unknown field,
// a missing or extra [i], or an index beyond the field's slots.
std::optional<FieldSlot> FindFieldSlot(std::string_view name);

// Whether a text can stand as one item of a value line: once its leading and
// trailing blanks are gone, no blank, comma or line break is left in it. Any
// of these would cut it in two and move every later item of its line.
bool IsOneItem(std::string_view text);

} // namespace quilvan
