/*
 * Derives a label for the span of a simulated year and the mean of a quantity over several years,
 * both from the engine's slot texts.
 */
#include "budget/budget_years.h"

#include "common/leading_number.h"
#include "common/number_format.h"
#include "common/text.h"
#include "data/input_data_set.h"

namespace quilvan {

std::string YearLabel(const EngineOutputEntries& entries)
{
    const auto first = MonthYear(entries, 1);
    const auto last = MonthYear(entries, kMonthCount);
    std::string label(first);
    if (last != first) {
        label += '-';
        label += last;
    }
    return label;
}

std::string MeanSummaryText(std::span<const EngineOutputEntries> years, BudgetQuantity quantity)
{
    double sum = 0;
    int count = 0;
    for (const auto& year : years) {
        const std::string_view text = TrimBlanks(SummaryValueText(year, quantity));
        // A slot that is not entirely a number is left out of both sum and count, instead of
        // pulling the mean down as a zero: "1.0", "n/a" and "2.0" give "1.5000".
        if (!ParseDecimalText(text))
            continue;
        sum += LeadingNumber(text);
        ++count;
    }
    return count == 0 ? std::string(NotAvailableText) : FormatFixed(sum / count, 4);
}

} // namespace quilvan
