#pragma once

#include "common/error.h"
#include "data/data_fields.h"
#include "data/input_data_set.h"
#include "run/simulation.h"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan::batch {

// A field's slot and the text it takes: one --set, or one cell of a plan.
struct Override {
    FieldSlot slot;
    std::string value;
};

// The slot a name stands for, "SatConductivity[2]" as the data set's fields
// are named; the problem names the field, or the slot that is not there.
std::expected<FieldSlot, std::string> SlotOfName(std::string_view name);

// "FIELD=VALUE" as --set takes it.
std::expected<Override, std::string> ParseOverride(std::string_view assignment);

// Puts each value into its slot as the data file reader would have stored it
// from a file, so that a run equals cquilvan's on that file. A value no data
// file could hold there, or a layer beyond the data set's layer count (no
// file would carry it), is refused naming the slot.
std::expected<void, std::string> ApplyOverrides(InputDataSet& dataSet,
                                                const std::vector<Override>& overrides);

// The budget as a table: one line per block (twelve months, then the year)
// of each simulated year, every value as the shortest text that reads back as
// the same double. A sweep puts its own columns before these.
std::string BudgetCsvHeader();
void AppendBudgetCsvLines(std::string& out, const Simulation& simulation, std::string_view prefix = {});

// The same as one JSON document.
std::string BudgetJson(const Simulation& simulation);

// A CSV cell: quoted when the text holds a comma, a quote or a line break.
std::string CsvCell(std::string_view text);

// The shortest text that reads back as the same double.
void AppendShortest(std::string& out, double value);

} // namespace quilvan::batch
