/*
 * Lays out the budget as fixed-width text by joining whole slots, blanks included, so the columns
 * line up only while the slots keep their width. One table is built per year, and WriteBudgetTable
 * joins them all before handing the text to the file writer.
 */
#include "budget/budget_table.h"

#include "budget/budget_quantity.h"
#include "common/file_io.h"

namespace quilvan {

namespace {

// Must not be smaller than the longest row title, now 14 characters, because the padding is an
// unsigned subtraction.
constexpr std::size_t kRowTitleWidth = 16;

} // namespace

std::string FormatBudgetTable(const EngineOutputEntries& entries)
{
    std::string table;
    // One title line and 17 quantity lines with their line ends: 227 + 17 x 225 = 4052 bytes.
    table.reserve(225 + 2 + kBudgetQuantityCount * (223 + 2));

    table.append(kRowTitleWidth, ' ');
    table += SummaryLabel(entries);
    // Three blanks here put each month label two characters right of its values.
    table += "   ";
    table += MonthLabel(entries, 1);
    for (int month = 2; month <= kMonthCount; ++month) {
        table += ' ';
        table += MonthLabel(entries, month);
    }
    table += "\r\n";

    for (const auto quantity : kBudgetQuantities) {
        const auto title = RowTitle(quantity);
        table += title;
        table.append(kRowTitleWidth - title.size(), ' ');
        table += SummaryValueText(entries, quantity);
        for (int month = 1; month <= kMonthCount; ++month) {
            table += ' ';
            table += MonthValueText(entries, quantity, month);
        }
        table += "\r\n";
    }
    return table;
}

std::string FormatBudgetTables(std::span<const EngineOutputEntries> years)
{
    std::string tables;
    for (const auto& year : years)
        tables += FormatBudgetTable(year);
    return tables;
}

std::expected<void, Error> WriteBudgetTable(std::span<const EngineOutputEntries> years,
                                            const std::string& path)
{
    return WriteFileAtomically(path, FormatBudgetTables(years));
}

} // namespace quilvan
