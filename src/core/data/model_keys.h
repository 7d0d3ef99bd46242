#pragma once

#include "data/input_data_set.h"

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan {

// The keys of a data file's model section: one table for the engine, which
// reads the section, and for the windows and the batch tool, which write it.
// What a key switches on, its unit, its range and how many numbers it holds
// live here only.

enum class ModelKeyId {
    RootBeta,
    WaterTableDepth,
    BottomDrainFactor,
    TemperatureRange,
    LeafOutDegreeDays,
    DegreeDayBase,
    VpdHalf,
};

struct ModelKey {
    ModelKeyId id;
    std::string_view name;    // "root_beta", as a data file writes it
    std::string_view process; // the process it belongs to, for a person
    std::string_view caption; // what the value is, for a person
    std::string_view unit;    // "per cm", empty for a plain number
    int code;                 // of the engine's refusals of its value (E343..E349)
    std::size_t count;        // numbers it holds: 1, or 12 for a value a month
    double low;               // its range
    double high;
    bool lowOpen;
    bool highOpen;

    bool Contains(double value) const
    {
        return (lowOpen ? value > low : value >= low) && (highOpen ? value < high : value <= high);
    }
};

// The keys in the order the model's documentation lists them; the keys of
// one process stand together.
std::span<const ModelKey> ModelKeys();
// The key of that name (exactly as written), or none.
const ModelKey* FindModelKey(std::string_view name);
const ModelKey& ModelKeyOf(ModelKeyId id);
// "root_beta, water_table_depth_cm, ...", for messages.
std::string ModelKeyList();
// The key's range as a person reads it: "(0, 1) per cm", "[0, 40] degrees C".
std::string ModelRangeText(const ModelKey& key);
// "January" for month 0.
std::string_view ModelMonthName(std::size_t month);

// Why a value is not taken for a key.
struct ModelValueProblem {
    enum class Kind {
        NoValue,      // nothing, for a key of one number
        NotOneNumber, // several items for a key of one number
        Count,        // the wrong count of numbers for a key of several
        NotANumber,   // an item that is no number
        OutOfRange,   // a number outside the key's range
    };
    Kind kind;
    std::size_t item = 0;  // the item refused, from 0 (NotANumber, OutOfRange)
    std::string_view text; // that item, inside the value
    std::size_t count = 0; // the items found (Count)
};

// The numbers of one value as the section takes it for key: one number, or
// as many as key.count separated by blanks or by commas, each a number in
// the data file's grammar (ReadDecimalNumber) and within the key's range.
// "N/A" is no number here: an absent key is what turns a process off.
std::expected<std::vector<double>, ModelValueProblem> CheckModelValue(const ModelKey& key,
                                                                      std::string_view value);

// The depth of the data set's soil profile in cm, which a water table may
// not be above: the sum of the thicknesses of its SoilLayerCount layers, or
// none while the count or a thickness is no number.
std::optional<double> SoilProfileDepth(const InputDataSet& dataSet);

// "key = value", trimmed; none when the line has no "=" or nothing before it.
struct ModelAssignment {
    std::string_view key;
    std::string_view value;
};
std::optional<ModelAssignment> SplitModelLine(std::string_view line);

// The value text the section's lines give key (its first line), or none.
std::optional<std::string> ModelKeyText(std::span<const std::string> lines, std::string_view key);

// Sets key = value in the section's lines: the key's line is replaced, or a
// line is added at the end; an empty value removes the key's line. The value
// is not checked here (CheckModelValue does that).
void SetModelKey(std::vector<std::string>& lines, std::string_view key, std::string_view value);

// The same in a data set: one without a model section gains one, and one
// whose lines move no longer names the file's lines in messages
// (ModelSectionLine 0). The value is not checked here either.
void SetModelKey(InputDataSet& dataSet, std::string_view key, std::string_view value);

} // namespace quilvan
