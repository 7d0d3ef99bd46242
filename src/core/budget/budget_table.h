#pragma once

#include "budget/engine_output_entries.h"
#include "common/error.h"

#include <expected>
#include <span>
#include <string>

namespace quilvan {

// The table file's name; the program writes it, without a folder, into the
// current working folder.
inline constexpr const char* kBudgetTableFileName = "table.dat";

// The 18 lines of the budget table, each ended by CR LF: a title line of 225
// characters (16 blanks, the summary label, 3 blanks, then the twelve month
// labels each behind one blank) and one line of 223 characters per budget
// quantity (its row title padded to 16, the summary value, then the twelve
// month values each behind one blank). Every slot is written whole.
std::string FormatBudgetTable(const EngineOutputEntries& entries);

// The budget table of every year, one FormatBudgetTable after another: year
// 1's 18 lines first, exactly as the table of a one-year output.
std::string FormatBudgetTables(std::span<const EngineOutputEntries> years);

// Creates or replaces the file at path with FormatBudgetTables, through a
// temporary file: a failure is returned naming the file, and an existing file
// is left as it was.
std::expected<void, Error> WriteBudgetTable(std::span<const EngineOutputEntries> years,
                                            const std::string& path);

} // namespace quilvan
