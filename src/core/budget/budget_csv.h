#pragma once

#include "budget/engine_output_entries.h"
#include "common/error.h"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan {

using TextRows = std::vector<std::vector<std::string>>;

// Rows of cells as delimited text, for a spreadsheet: cells joined by
// separator, each row ended by lineEnd. A cell holding the separator, a
// double quote, a CR or an LF is put in double quotes with its quotes
// doubled, so it reads back as one cell.
std::string FormatDelimited(const TextRows& rows, char separator, std::string_view lineEnd);

// One year's budget as cells: a header row ("Quantity", the summary label,
// the twelve month labels), a units row ("Units", then the unit each block
// names), and a row per quantity (its row title, the summary value, the
// twelve month values). Every text is its slot without the padding blanks,
// otherwise as the engine wrote it.
TextRows BudgetCells(const EngineOutputEntries& entries);

// Every year's summary as cells, as the budget window shows all years: a
// header row ("Quantity", "MEAN", each year's label), a units row ("Units",
// the first year's summary unit over the mean, then each year's), and a row
// per quantity (its row title, the mean over the years, each year's summary
// value).
TextRows AllYearsBudgetCells(std::span<const EngineOutputEntries> years);

// Each year's BudgetCells as comma-separated lines ending in CR LF, the
// years in order with one empty line between two of them.
std::string FormatBudgetCsv(std::span<const EngineOutputEntries> years);

// Creates or replaces the file at path with FormatBudgetCsv, through a
// temporary file: a failure is returned naming the file, and an existing
// file is left as it was.
std::expected<void, Error> WriteBudgetCsv(std::span<const EngineOutputEntries> years,
                                          const std::string& path);

} // namespace quilvan
