/*
 * Reads the texts of a data set as numbers and applies one policy to them: a missing value takes a
 * default with a warning, a value out of range is fatal. Fields pair a registry name with a
 * pointer to the text, and Real, Whole and SeasonPair build on Value, which goes through the
 * NumberMemo when there is one. After a failure the readers still return usable numbers, so
 * callers may read several fields before they ask Failed().
 */
#include "input/field_reader.h"

#include "processes/model_types.h"

#include "common/number_format.h"
#include "common/text.h"
#include "data/data_fields.h"

#include <cmath>
#include <cstdio>

namespace quilvan {

std::optional<double> StrictNumber(std::string_view text)
{
    // "N/A" and the empty text are no decimal number either.
    return ReadDecimalNumber(TrimBlanks(text));
}

std::string Short(double value)
{
    char buffer[32];
    // Six significant digits: 0.2421 stays as it is, 1234567 becomes 1.23457e+06.
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

std::string Range::Text() const
{
    // OpenLow(0, 100, "cm") reads "(0, 100] cm".
    return std::string(lowOpen ? "(" : "[") + Short(low) + ", " + Short(high) + (highOpen ? ")" : "]") +
           (unit.empty() ? "" : " " + unit);
}

Range Closed(double low, double high, std::string unit)
{
    return {low, high, false, false, std::move(unit)};
}
Range OpenLow(double low, double high, std::string unit)
{
    return {low, high, true, false, std::move(unit)};
}

Field SiteField(const InputDataSet& ds, std::string InputDataSet::*member)
{
    // The field points into the data set and does not copy the text, so the data set must outlive
    // it.
    return {FieldOf(member).name, &(ds.*member), 0};
}
Field LayerField(const InputDataSet& ds, LayerTexts InputDataSet::*member, int layer)
{
    // Layers count from 1 here, and 0 is kept for fields without a layer; passing 0 would index
    // outside the array.
    return {FieldOf(member).name, &(ds.*member)[static_cast<std::size_t>(layer - 1)], layer};
}
Field LayerField(const InputDataSet& ds, RootTexts InputDataSet::*member, int layer)
{
    return {FieldOf(member).name, &(ds.*member)[static_cast<std::size_t>(layer - 1)], layer};
}

void FieldReader::Fail(int code, std::string text)
{
    // The place is added at this moment, so a later SetPlace does not alter the failure already
    // kept.
    if (!m_failure)
        m_failure = EngineFailure{code, m_place + text};
}

void FieldReader::Warn(int code, std::string text)
{
    // Once a failure is kept, warnings are dropped too, as they could rest on the fallback
    // returned for the refused value.
    if (!m_failure)
        m_diagnostics.Warn(code, m_place + text);
}

std::optional<double> NumberMemo::Number(const std::string& text)
{
    const auto where = reinterpret_cast<std::uintptr_t>(&text);
    // A data set's texts lie side by side, so their places part them well.
    const std::size_t home = where / sizeof(std::string) % kEntries;
    // This text's entry or a free one near its home, else the home's.
    Entry* entry = &m_entries[home];
    for (std::size_t probe = 0; probe < 8; ++probe) {
        // The search wraps at the end of the table. It may stop at the first free entry because
        // entries are overwritten but not emptied again.
        Entry& candidate = m_entries[(home + probe) % kEntries];
        if (candidate.where == where || candidate.where == 0) {
            entry = &candidate;
            break;
        }
    }
    // The text is compared as well, since the same place can hold a new value in the next run.
    // Texts that are no number are remembered too, as an empty value.
    if (entry->where != where || entry->text != text)
        *entry = {where, text, StrictNumber(text)};
    return entry->value;
}

std::optional<double> FieldReader::Number(const std::string& text) const
{
    return m_numbers ? m_numbers->Number(text) : StrictNumber(text);
}

std::string FieldReader::MissingText(const Field& field) const
{
    const std::string_view text = TrimBlanks(field.Text());
    if (text.empty() || AsciiLower(text) == "n/a")
        return field.Subject() + " missing";
    return field.Subject() + " " + Quoted(field.Text()) + " is no number";
}

void FieldReader::WarnDefault(int code, const Field& field, double value, const std::string& unit,
                              const std::string& why)
{
    Warn(code, MissingText(field) + ": using " + Short(value) + (unit.empty() ? "" : " " + unit) +
                   (why.empty() ? "" : " (" + why + ")"));
}

void FieldReader::FailRange(int code, const Field& field, const Range& range)
{
    Fail(code, field.Subject() + " " + Quoted(field.Text()) + ": must be in " + range.Text());
}

double FieldReader::Real(int code, const Field& field, const Range& range, double fallback,
                         const std::string& why)
{
    const auto value = Value(field);
    if (!value) {
        WarnDefault(code, field, fallback, range.unit, why);
        return fallback;
    }
    // The fallback returned here only lets the caller continue; the failure makes the result void.
    if (!range.Contains(*value)) {
        FailRange(code, field, range);
        return fallback;
    }
    return *value;
}

std::optional<double> FieldReader::WholePart(int code, const Field& field)
{
    const auto value = Value(field);
    if (!value)
        return std::nullopt;
    // Cuts toward zero, so 2.7 gives 2 and -2.7 gives -2.
    const double whole = std::trunc(*value);
    if (whole != *value)
        Warn(code,
             field.Subject() + " " + Quoted(field.Text()) + " is not a whole number: using " + Short(whole));
    return whole;
}

int FieldReader::Whole(int code, const Field& field, const Range& range, int fallback)
{
    const auto value = WholePart(code, field);
    if (!value) {
        WarnDefault(code, field, fallback, range.unit);
        return fallback;
    }
    // The range is tested after the cut: 366.9 passes a limit of 366, while 0.9 becomes 0 and
    // fails a minimum of 1. The range must itself fit an int for the cast below.
    if (!range.Contains(*value)) {
        FailRange(code, field, range);
        return fallback;
    }
    return static_cast<int>(*value);
}

std::array<double, 2> SeasonPair(FieldReader& reader, int code, const Field& summer, const Field& winter,
                                 const Range& range, double fallback)
{
    const auto summerValue = reader.Value(summer);
    const auto winterValue = reader.Value(winter);
    if (!summerValue && winterValue) {
        reader.Warn(code, reader.MissingText(summer) + ": using " + std::string(winter.name) + " " +
                              Short(*winterValue));
        // Reading the given season through Real checks its range, and a refusal names the field
        // the user filled in.
        const double v = reader.Real(code, winter, range, fallback);
        return {v, v};
    }
    if (summerValue && !winterValue) {
        reader.Warn(code, reader.MissingText(winter) + ": using " + std::string(summer.name) + " " +
                              Short(*summerValue));
        const double v = reader.Real(code, summer, range, fallback);
        return {v, v};
    }
    // Reached with both values or neither; in the latter case each season warns about its own
    // default. Braces evaluate left to right, so summer's failure is the one kept.
    return {reader.Real(code, summer, range, fallback), reader.Real(code, winter, range, fallback)};
}

void OrderPair(FieldReader& reader, int code, const std::string& what, double& low, double& high)
{
    if (low <= high)
        return;
    reader.Warn(code, what + ": the minimum " + Short(low) + " is above the maximum " + Short(high) +
                          ": the two are swapped");
    std::swap(low, high);
}

} // namespace quilvan
