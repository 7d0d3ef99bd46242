#pragma once

#include "input/diagnostics.h"
#include "input/field_reader.h"
#include "processes/model_options.h"
#include "processes/model_types.h"

#include "data/input_data_set.h"
#include "data/model_keys.h"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan {

// Message codes of the model section, after the data set's parameters
// (E301..E330) so that no code names two problems. A refused value takes its
// key's code (E343..E349, in the core's table of keys); W350 is the warning
// of a year without leaf-out.
enum ModelSectionCode : int {
    kModelLine = 340, // a line that is not "key = value"
    kModelUnknownKey,
    kModelRepeatedKey,
    kNoLeafOut = 350,
};

// The keys themselves (ModelKeys, FindModelKey, SetModelKey) are the core's:
// data/model_keys.h.

// The numbers of one value as the section takes it for key: one number, or
// as many as key.count separated by blanks or by commas, each a number as the
// engine reads numbers and within the key's range. The problem begins with
// the key and quotes the value, as the messages do:
// root_beta "1.5": must be in (0, 1) per cm
std::expected<std::vector<double>, std::string> ModelValue(const ModelKey& key, std::string_view value);
// The same for a key by name; an unknown name is refused.
std::expected<std::vector<double>, std::string> ModelValue(std::string_view key, std::string_view value);

// Reads the section's lines (what follows the [model] line of a data file):
// blank lines and lines whose first non-blank character is # are skipped,
// every other line is "key = value" with a key of ModelKeys() given once.
// firstLine is the file's line number of lines[0] (0 when the lines come
// from no file: messages then count the section's lines). profileDepth is
// the depth of the soil profile, which a water table may not be above. The
// first problem is the failure: its message names the line and the key.
std::expected<ModelOptions, EngineFailure> ParseModelSection(std::span<const std::string> lines,
                                                             int firstLine, double profileDepth);

// Sets key = value in a data set's section (the core's SetModelKey) once
// ModelValue takes the value, for --set and plans: a data set without a
// model section gains one, and one whose lines move no longer names the
// file's lines in messages (ModelSectionLine 0).
// The problem is ModelValue's.
std::expected<void, std::string> SetModelOption(InputDataSet& dataSet, std::string_view key,
                                                std::string_view value);

// Reads the data set's model section into p.options (p.layers read before,
// for the profile's depth), and with roots in every layer works out each
// layer's weight. A refusal is the reader's failure.
bool ReadModelSection(FieldReader& reader, const InputDataSet& dataSet, ModelParameters& p);

// With leaf-out from warmth, the year's leaf-out day from its temperatures
// (p's leaf dates fitted to the year before); a year that does not reach the
// threshold before leaf fall is warned of (W350) and keeps its least leaf area.
void FindWarmthLeafOut(FieldReader& reader, const ClimateSeries& climate, ModelParameters& p);

} // namespace quilvan
