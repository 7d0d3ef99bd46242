#pragma once

#include "batch/batch_command.h"

#include "common/error.h"
#include "data/data_fields.h"
#include "data/input_data_set.h"
#include "input/model_section.h"
#include "run/simulation.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan::batch {

// A field's slot and the text it takes: one --set, or one cell of a plan.
struct Override {
    FieldSlot slot;
    std::string value;
    // Set instead of slot for a key of the data file's model section (root_beta, ...).
    const ModelKey* modelKey = nullptr;
};

// The slot a name stands for, "SatConductivity[2]" as the data set's fields
// are named; the problem names the field, or the slot that is not there.
std::expected<FieldSlot, std::string> SlotOfName(std::string_view name);

// A column of a plan, or a field a fit or a plan moves: a field's slot, or a
// key of the model section (root_beta, ...), by its name; the problem names
// the field, or the slot that is not there.
std::expected<Override, std::string> ColumnOfName(std::string_view name);
// Its name as --set writes it: "SatConductivity[2]", "root_beta".
std::string ColumnName(const Override& column);
bool SameColumn(const Override& a, const Override& b);
// The text a run takes for value in the column: SlotValue's for a slot; for
// a model key the value without the blanks around it, once ModelValue takes
// it. The problem begins with the slot's or the key's name, as --set's do.
std::expected<std::string, std::string> ColumnValue(const Override& column, std::string_view value);
// The data set's own value in the column: the slot's text, or the key's
// value in the model section (empty when the section has no such line).
std::string ColumnText(const InputDataSet& dataSet, const Override& column);

// "FIELD=VALUE" as --set takes it. A wrong field or form is a usage mistake;
// a value SlotValue refuses, or none, is refused naming the field and the text.
std::expected<Override, Failure> ParseOverride(std::string_view assignment);

// The text the data file reader would store for value in slot's place, once
// it is a value the slot can take: on a text line any text without a line
// break; on a value line one item that is a number as the engine reads
// numbers, or N/A (the file's "no value"), and not a number other than zero
// that the file's three decimals would store as zero. The empty text is no
// value. The problem begins with the slot's name and quotes the value.
std::expected<std::string, std::string> SlotValue(const FieldSlot& slot, std::string_view value);

// A water table the engine would refuse: inside the data set's soil profile.
// "must be at least the depth of the soil profile, 110 cm", or none.
std::optional<std::string> WaterTableProblem(const InputDataSet& dataSet, double depth);

// Why no data file with layers layers carries the slot of o, if it does not:
// a layer beyond the count.
std::optional<std::string> LayerProblem(const Override& o, int layers);

// Puts each value into its slot as the data file reader would have stored it
// from a file, so that a run equals cquilvan's on that file. A value no data
// file could hold there (SlotValue), or a layer beyond the data set's layer
// count (no file would carry it), is refused naming the slot.
std::expected<void, std::string> ApplyOverrides(InputDataSet& dataSet,
                                                const std::vector<Override>& overrides);

// The budget as a table, every value as the shortest text that reads back
// as the same double, and last on every line the version of the program that
// made it, so that each line (a part of a joined sweep too) says which build
// it comes from. Each simulated year gives one line a month (in simulated
// order) and then one for the year: "year" counts the simulated years from 1,
// "period" is "month" or "year", "month" the calendar month 1..12 (empty on
// the year's line), "label" the engine's label ("JAN. 2001", "ANNUAL"). Wide:
// the quantities as columns (precipitation_cm ... balance_cm); long: a line
// for each quantity of each period, its name under "quantity" and its value
// under "value", which pivots into the wide form. A sweep puts its own
// columns before these.
enum class CsvForm { Wide, Long };
std::string BudgetCsvHeader(CsvForm form = CsvForm::Wide);
void AppendBudgetCsvLines(std::string& out, const Simulation& simulation, std::string_view prefix = {},
                          CsvForm form = CsvForm::Wide);

// The same as one JSON document: the version first ("quilvan_version"), then
// "units", "quantities" (the column names) and "years", each with its "year",
// "climate_title", "start_year" and "periods", each of which holds "period",
// "month" (null for the year), "label" and a key for each quantity.
std::string BudgetJson(const Simulation& simulation);

// A CSV cell: quoted when the text holds a comma, a quote or a line break.
std::string CsvCell(std::string_view text);

// The shortest text that reads back as the same double.
void AppendShortest(std::string& out, double value);

} // namespace quilvan::batch
