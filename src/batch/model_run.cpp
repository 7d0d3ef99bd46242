/*
 * Resolves names to slots or model keys, checks the values meant for them, puts those into a data
 * set and writes a simulation's budget as CSV or JSON. An Override stands for a model key when
 * modelKey is set and for a slot otherwise, so code that takes one tests modelKey before it
 * touches the slot. ParseOverride, ColumnValue and ApplyOverrides all judge slot values by
 * SlotValue, which gives a value the same verdict on each route. Both writers take months, labels
 * and digits from the same helpers, so the two formats agree. Problems are returned as text or as
 * a Failure, never printed.
 */
#include "batch/model_run.h"

#include "budget/budget_quantity.h"
#include "common/number_format.h"
#include "common/text.h"
#include "data/data_file.h"
#include "input/field_reader.h"
#include "run/water_budget.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace quilvan::batch {

namespace {

// Values come before layers: a field of 12 values and 6 layers gives "[1..12][1..6]". A field with
// one of each gives the empty text, which SlotOfName words as "takes no index".
std::string IndexForm(const DataField& field)
{
    std::string form;
    if (field.values > 1)
        form += "[1.." + std::to_string(field.values) + "]";
    if (field.layers > 1)
        form += "[1.." + std::to_string(field.layers) + "]";
    return form;
}

// The length of the well-formed UTF-8 sequence at text[k], 0 when there is none.
std::size_t Utf8Length(std::string_view text, std::size_t k)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(k);
    // Bytes 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only begin overlong
    // forms, so the first valid lead is 0xC2. ASCII gives 0 as well, so a caller has to rule it
    // out before it takes 0 for malformed text.
    const std::size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    // Must precede the loop, which would otherwise read past the end when a sequence is cut off.
    if (length == 0 || k + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(k + i) & 0xC0) != 0x80)
            return 0;
    // Overlong forms, surrogates and code points beyond U+10FFFF.
    if ((lead == 0xE0 && byte(k + 1) < 0xA0) || (lead == 0xED && byte(k + 1) >= 0xA0) ||
        (lead == 0xF0 && byte(k + 1) < 0x90) || (lead == 0xF4 && byte(k + 1) >= 0x90))
        return 0;
    return length;
}

// A JSON string. A title from an older file may be Latin-1, which is no
// UTF-8: such a byte is taken as the Latin-1 character it stands for, so
// the document stays valid and the text readable.
void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        const auto code = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (code < 0x20 || (code >= 0x80 && Utf8Length(text, k) == 0)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(code));
            out += escape;
        } else if (code >= 0x80) {
            const std::size_t length = Utf8Length(text, k);
            out.append(text.substr(k, length));
            // The loop's own increment makes the last step: for a three-byte sequence k moves by 2
            // here and by 1 there.
            k += length - 1;
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string BlockLabel(const BudgetYear& year, int block)
{
    // Month blocks count from 1 and monthLabels from 0; the annual block has no entry there and
    // takes a fixed text.
    return block == kAnnualOutputBlock ? std::string(kAnnualBlockText)
                                       : year.monthLabels[static_cast<std::size_t>(block - 1)];
}

bool IsYearBlock(int block)
{
    return block == kAnnualOutputBlock;
}

// The calendar month of a month block, in simulated order from the year's
// first month.
int CalendarMonth(const BudgetYear& year, int block)
{
    // With startMonth 10, block 4 gives (9 + 3) % 12 + 1 = 1, January. The result means nothing
    // for the annual block, so callers test IsYearBlock first.
    return (year.startMonth - 1 + block - 1) % kMonthCount + 1;
}

// "year,period,month,label," of a block's lines.
void AppendPeriodCells(std::string& out, const BudgetYear& year, std::size_t yearNumber, int block)
{
    out += std::to_string(yearNumber);
    out += IsYearBlock(block) ? ",year," : ",month,";
    // The year's line leaves the month cell empty but keeps its comma, so that label stays the
    // fourth column.
    if (!IsYearBlock(block))
        out += std::to_string(CalendarMonth(year, block));
    out += ',';
    out += CsvCell(BlockLabel(year, block));
    out += ',';
}

} // namespace

std::expected<FieldSlot, std::string> SlotOfName(std::string_view name)
{
    // Without a bracket find gives npos, and substr then takes the whole name.
    const std::string_view fieldName = TrimBlanks(name.substr(0, name.find('[')));
    const auto fields = DataFields();
    // The field is looked up without its index first, so that a misspelt field and a wrong index
    // get different messages.
    const auto field = std::ranges::find(fields, fieldName, &DataField::name);
    if (field == fields.end())
        return std::unexpected("unknown field \"" + std::string(fieldName) + "\"");
    if (const auto slot = FindFieldSlot(TrimBlanks(name)))
        return *slot;
    const std::string form = IndexForm(*field);
    return std::unexpected(
        "no slot \"" + std::string(TrimBlanks(name)) + "\": " + std::string(field->name) +
        (form.empty() ? " takes no index" : " is written " + std::string(field->name) + form));
}

std::expected<Override, std::string> ColumnOfName(std::string_view name)
{
    // Model keys are tried before fields, in the same order as in ParseOverride, so a name means
    // the same in a plan and in a --set.
    if (const ModelKey* key = FindModelKey(TrimBlanks(name)))
        return Override{{}, {}, key};
    auto slot = SlotOfName(name);
    if (!slot)
        return std::unexpected(slot.error());
    return Override{*slot, {}};
}

std::string ColumnName(const Override& column)
{
    return column.modelKey ? std::string(column.modelKey->name) : SlotName(column.slot);
}

bool SameColumn(const Override& a, const Override& b)
{
    // When only one of the two is a key, the other pointer is null and they differ; the slots are
    // compared only when neither is a key.
    if (a.modelKey || b.modelKey)
        return a.modelKey == b.modelKey;
    return a.slot.field == b.slot.field && a.slot.value == b.slot.value && a.slot.layer == b.slot.layer;
}

std::expected<std::string, std::string> ColumnValue(const Override& column, std::string_view value)
{
    if (!column.modelKey)
        return SlotValue(column.slot, value);
    const std::string_view typed = TrimBlanks(value);
    if (typed.empty())
        return std::unexpected(std::string(column.modelKey->name) + ": no value");
    if (auto checked = ModelValue(*column.modelKey, typed); !checked)
        return std::unexpected(checked.error());
    return std::string(typed);
}

std::string ColumnText(const InputDataSet& dataSet, const Override& column)
{
    if (!column.modelKey)
        return SlotText(dataSet, column.slot);
    // A missing section reads the same as a section without the key: the empty text.
    if (!dataSet.ModelSection)
        return {};
    for (const std::string& line : *dataSet.ModelSection) {
        const std::string_view text = TrimBlanks(line);
        const auto equals = text.find('=');
        // Blank lines, comments and lines without an equals sign carry no value. Of several lines
        // with the same key the first one counts.
        if (text.empty() || text.front() == '#' || equals == std::string_view::npos)
            continue;
        if (TrimBlanks(text.substr(0, equals)) == column.modelKey->name)
            return std::string(TrimBlanks(text.substr(equals + 1)));
    }
    return {};
}

std::expected<Override, Failure> ParseOverride(std::string_view assignment)
{
    // Splits at the first equals sign, so the value may hold more of them: "A=b=c" gives the name
    // "A" and the value "b=c".
    const auto equals = assignment.find('=');
    if (equals == std::string_view::npos)
        return UsageError("--set \"" + std::string(assignment) + "\": expected FIELD=VALUE");
    const std::string_view name = assignment.substr(0, equals);
    const std::string_view value = assignment.substr(equals + 1);
    // A key of the model section: its own numbers, ranges and messages.
    if (const ModelKey* key = FindModelKey(TrimBlanks(name))) {
        if (TrimBlanks(value).empty())
            return InputError("--set " + std::string(key->name) +
                              ": no value; leave the --set out to keep the data file's value");
        if (auto checked = ModelValue(*key, value); !checked)
            return InputError("--set " + checked.error());
        return Override{{}, std::string(value), key};
    }
    auto slot = SlotOfName(name);
    if (!slot)
        return UsageError(slot.error());
    // An empty value is most often a shell variable that was not set: left
    // out, the data file's value would run without a word.
    if (TrimBlanks(value).empty())
        return InputError("--set " + SlotName(*slot) +
                          ": no value; leave the --set out to keep the data file's value");
    if (auto checked = SlotValue(*slot, value); !checked)
        return InputError("--set " + checked.error());
    // Keeps the value as typed, not the text SlotValue made of it; ApplyOverrides derives that
    // text again when it stores the value.
    return Override{*slot, std::string(value)};
}

std::expected<std::string, std::string> SlotValue(const FieldSlot& slot, std::string_view value)
{
    // This is the text that would be stored; the checks below compare it with what was typed and
    // decide whether it may stand for it.
    auto text = ReadSlotItem(slot, value);
    if (!text)
        return std::unexpected(text.error().problem);
    // Text lines are done here, since the rules about empty values and numbers below concern value
    // lines only.
    if (HoldsText(slot.field->line))
        return *text;
    const std::string_view typed = TrimBlanks(value);
    const std::string name = SlotName(slot);
    if (typed.empty())
        return std::unexpected(name + ": no value");
    // Accepted in any letter case, and before the number check, which it would fail.
    if (AsciiLower(typed) == "n/a")
        return *text;
    // The engine's reading of numbers, so that what passes here is what the
    // run reads: anything else would run on a default.
    if (!StrictNumber(typed))
        return std::unexpected(name + ": " + Quoted(typed) + " is not a number");
    // The file keeps three decimals: 0.0004 would be stored, and run, as
    // 0.000, which for a conductivity is an impermeable layer.
    const auto isZero = [](std::string_view number) {
        // Zero means that no digit other than 0 is present, as in "0" or "0.000"; a text that does
        // not parse as a decimal does not count as zero.
        const auto decimal = ParseDecimalText(number);
        return decimal && decimal->digits.find_first_not_of('0') == std::string::npos;
    };
    // Refused only when a nonzero number turns into zero: 0.0004 stored as 0.000 is, while a typed
    // 0 passes because it was zero from the start.
    if (!isZero(typed) && isZero(*text))
        return std::unexpected(name + ": " + Quoted(typed) +
                               " is too small for the data file's three decimals: it would run as " + *text);
    return *text;
}

std::optional<std::string> WaterTableProblem(const InputDataSet& dataSet, double depth)
{
    const auto profile = SoilProfileDepth(dataSet);
    // A profile whose depth cannot be told raises no problem here. Equality passes: with a profile
    // of 110 cm a depth of 110 is accepted and 109.9 is not.
    if (!profile || depth >= *profile)
        return std::nullopt;
    return "must be at least the depth of the soil profile, " + NumberText(*profile) + " cm";
}

std::optional<std::string> LayerProblem(const Override& o, int layers)
{
    if (o.modelKey)
        return std::nullopt;
    // Only fields with kMaxLayers layers are tied to the soil layer count; others pass whatever
    // their index. With 3 layers, layer 3 passes and layer 4 is refused.
    if (o.slot.field->layers != kMaxLayers || o.slot.layer <= layers)
        return std::nullopt;
    return SlotName(o.slot) + ": the data set has " + std::to_string(layers) +
           (layers == 1 ? " soil layer" : " soil layers") + ", so no data file carries layer " +
           std::to_string(o.slot.layer);
}

// Changes the data set in place and in order, so of two values for one slot the later one stays.
// On a refusal the values already stored remain, so the caller must not run the data set after an
// error.
std::expected<void, std::string> ApplyOverrides(InputDataSet& dataSet, const std::vector<Override>& overrides)
{
    for (const Override& o : overrides) {
        if (o.modelKey) {
            if (auto set = SetModelOption(dataSet, o.modelKey->name, o.value); !set)
                return std::unexpected(set.error());
            continue;
        }
        auto text = SlotValue(o.slot, o.value);
        if (!text)
            return std::unexpected(text.error());
        SlotText(dataSet, o.slot) = std::move(*text);
    }
    // Checked once all are in, so that a run may set the layer count as well.
    const int layers = LayerBlockCount(dataSet);
    for (const Override& o : overrides)
        if (auto problem = LayerProblem(o, layers))
            return std::unexpected(std::move(*problem));
    return {};
}

void AppendShortest(std::string& out, double value)
{
    char buffer[64];
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // the error code needs no test.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string CsvCell(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string cell = "\"";
    for (const char c : text) {
        // A quote inside a quoted cell is written twice: a"b becomes "a""b".
        if (c == '"')
            cell += '"';
        cell += c;
    }
    return cell + '"';
}

// The first four names must match the cells AppendPeriodCells writes, in the same order, and the
// version comes last as on the data lines.
std::string BudgetCsvHeader(CsvForm form)
{
    std::string header = "year,period,month,label";
    if (form == CsvForm::Long)
        return header + ",quantity,value,quilvan_version";
    for (const BudgetQuantity quantity : kBudgetQuantities) {
        header += ',';
        header += ColumnName(quantity);
    }
    return header + ",quilvan_version";
}

// The prefix is put before each line as it stands, so a prefix with cells of its own has to end in
// a comma. Lines are appended to out, and the header is left to the caller.
void AppendBudgetCsvLines(std::string& out, const Simulation& simulation, std::string_view prefix,
                          CsvForm form)
{
    for (std::size_t y = 0; y < simulation.years.size(); ++y) {
        const BudgetYear& year = simulation.years[y];
        // Blocks are numbered from 1 and stored from 0, hence the block - 1 in the index.
        for (int block = 1; block <= kBudgetBlocks; ++block) {
            const auto& values = year.budget.blocks[static_cast<std::size_t>(block - 1)].values;
            if (form == CsvForm::Long) {
                for (const BudgetQuantity quantity : kBudgetQuantities) {
                    out += prefix;
                    AppendPeriodCells(out, year, y + 1, block);
                    out += ColumnName(quantity);
                    out += ',';
                    // RowNumber counts from 1, so the quantity's value lies one place earlier in
                    // values.
                    AppendShortest(out, values[static_cast<std::size_t>(RowNumber(quantity) - 1)]);
                    out += "," QUILVAN_VERSION "\n";
                }
                continue;
            }
            out += prefix;
            AppendPeriodCells(out, year, y + 1, block);
            // Writes the values in stored order, while the header names them in the order of
            // kBudgetQuantities; the columns match only while RowNumber follows that order too.
            for (std::size_t r = 0; r < values.size(); ++r) {
                if (r > 0)
                    out += ',';
                AppendShortest(out, values[r]);
            }
            out += "," QUILVAN_VERSION "\n";
        }
    }
}

// Builds the document by hand in a fixed key order. Separators are written before an item,
// depending on whether it is the first, so no list ends in a stray comma and an empty list of
// years still closes properly.
std::string BudgetJson(const Simulation& simulation)
{
    std::string out = "{\n  \"quilvan_version\": \"" QUILVAN_VERSION "\",\n  \"units\": ";
    AppendJsonString(out, kBlockUnitsText);
    out += ",\n  \"quantities\": [";
    for (const BudgetQuantity quantity : kBudgetQuantities) {
        out += quantity == kBudgetQuantities.front() ? "" : ", ";
        AppendJsonString(out, ColumnName(quantity));
    }
    out += "],\n  \"years\": [";
    for (std::size_t y = 0; y < simulation.years.size(); ++y) {
        const BudgetYear& year = simulation.years[y];
        out += y == 0 ? "\n" : ",\n";
        out += "    {\"year\": " + std::to_string(y + 1) + ", \"climate_title\": ";
        AppendJsonString(out, year.climateTitle);
        out += ", \"start_year\": " + std::to_string(year.startYear) + ", \"periods\": [";
        for (int block = 1; block <= kBudgetBlocks; ++block) {
            out += block == 1 ? "\n" : ",\n";
            // The year's period writes null where a month writes its number, so each period has
            // the same keys.
            out += IsYearBlock(block) ? "      {\"period\": \"year\", \"month\": null"
                                      : "      {\"period\": \"month\", \"month\": " +
                                            std::to_string(CalendarMonth(year, block));
            out += ", \"label\": ";
            AppendJsonString(out, BlockLabel(year, block));
            const auto& values = year.budget.blocks[static_cast<std::size_t>(block - 1)].values;
            for (const BudgetQuantity quantity : kBudgetQuantities) {
                // Needs no test for a first item, because "label" always stands before the
                // quantities.
                out += ", ";
                AppendJsonString(out, ColumnName(quantity));
                out += ": ";
                AppendShortest(out, values[static_cast<std::size_t>(RowNumber(quantity) - 1)]);
            }
            out += '}';
        }
        out += "\n    ]}";
    }
    out += "\n  ]\n}\n";
    return out;
}

} // namespace quilvan::batch
