/*
 * Turns engine output into rows of text cells and those rows into delimited text. BudgetCells lays
 * out one year by month, AllYearsBudgetCells one column per year; both build header, units and
 * quantity rows in the same column order, so a change to one row must be made in the others too.
 * WriteBudgetCsv formats the years completely in memory before the file is touched.
 */
#include "budget/budget_csv.h"

#include "budget/budget_quantity.h"
#include "budget/budget_years.h"
#include "common/file_io.h"
#include "common/text.h"

namespace quilvan {

namespace {

std::string Cell(std::string_view slot)
{
    return std::string(TrimBlanks(slot));
}

void AppendCell(std::string& text, std::string_view cell, char separator)
{
    // The separator is part of the test, so with a tab as separator a comma needs no quotes.
    if (cell.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string_view::npos) {
        text += cell;
        return;
    }
    text += '"';
    // The cell a"b is written as "a""b".
    for (const char c : cell) {
        if (c == '"')
            text += '"';
        text += c;
    }
    text += '"';
}

} // namespace

std::string FormatDelimited(const TextRows& rows, char separator, std::string_view lineEnd)
{
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += separator;
            AppendCell(text, row[i], separator);
        }
        text += lineEnd;
    }
    return text;
}

TextRows BudgetCells(const EngineOutputEntries& entries)
{
    TextRows rows;
    // Summary first, then months 1 to 12: the two loops below fill their columns in this order,
    // giving 14 cells in each row.
    std::vector<std::string> header{"Quantity", Cell(SummaryLabel(entries))};
    std::vector<std::string> units{"Units", Cell(entries.Slot(kSummaryUnitsSlot))};
    for (int month = 1; month <= kMonthCount; ++month) {
        header.push_back(Cell(MonthLabel(entries, month)));
        units.push_back(Cell(entries.Slot(MonthUnitsSlot(month))));
    }
    rows.push_back(std::move(header));
    rows.push_back(std::move(units));
    for (const BudgetQuantity quantity : kBudgetQuantities) {
        std::vector<std::string> row{std::string(RowTitle(quantity)),
                                     Cell(SummaryValueText(entries, quantity))};
        for (int month = 1; month <= kMonthCount; ++month)
            row.push_back(Cell(MonthValueText(entries, quantity, month)));
        rows.push_back(std::move(row));
    }
    return rows;
}

TextRows AllYearsBudgetCells(std::span<const EngineOutputEntries> years)
{
    TextRows rows;
    // The units row reads the first year, so an empty span has to leave before that; the result
    // then has no rows at all, not even a header.
    if (years.empty())
        return rows;
    std::vector<std::string> header{"Quantity", kMeanLabel};
    std::vector<std::string> units{"Units", Cell(years.front().Slot(kSummaryUnitsSlot))};
    for (const auto& year : years) {
        header.push_back(YearLabel(year));
        units.push_back(Cell(year.Slot(kSummaryUnitsSlot)));
    }
    rows.push_back(std::move(header));
    rows.push_back(std::move(units));
    for (const BudgetQuantity quantity : kBudgetQuantities) {
        // The mean is computed here from the slot texts of the years, whereas the other values are
        // copied as text.
        std::vector<std::string> row{std::string(RowTitle(quantity)), MeanSummaryText(years, quantity)};
        for (const auto& year : years)
            row.push_back(Cell(SummaryValueText(year, quantity)));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string FormatBudgetCsv(std::span<const EngineOutputEntries> years)
{
    std::string text;
    for (std::size_t year = 0; year < years.size(); ++year) {
        // The previous year's last row already ended its line, so one more CR LF makes the empty
        // line; none follows the last year.
        if (year > 0)
            text += "\r\n";
        text += FormatDelimited(BudgetCells(years[year]), ',', "\r\n");
    }
    return text;
}

std::expected<void, Error> WriteBudgetCsv(std::span<const EngineOutputEntries> years, const std::string& path)
{
    return WriteFileAtomically(path, FormatBudgetCsv(years));
}

} // namespace quilvan
