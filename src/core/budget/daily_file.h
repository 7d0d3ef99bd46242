#pragma once

#include "budget/budget_csv.h"
#include "common/error.h"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan {

// The engine's daily file (cquilvan --daily, quilvan-batch simulate --daily),
// read by the names in its header, never by position: a column the engine
// adds, wherever it stands, changes nothing for a reader of the others.

struct DailyDate {
    int year = 0, month = 0, day = 0;
    bool operator==(const DailyDate&) const = default;
};

// "2001-04-30".
std::string DateText(const DailyDate& date);

// One column: its numbers when every cell holds one, else the first cell
// that does not (a text column such as season, or a damaged cell).
struct DailyColumn {
    std::string name;
    std::vector<double> values; // one a row when numeric
    bool numeric = true;
    int badLine = 0; // the first line whose cell is no number
    std::string badText;
};

// The days of a run, one row a day in the file's order.
class DailyValues {
public:
    int RowCount() const { return static_cast<int>(m_dates.size()); }
    const std::vector<DailyDate>& Dates() const { return m_dates; }
    // Each row's simulated year, 1 for the first climate block.
    const std::vector<int>& SimulatedYears() const { return m_years; }
    int YearCount() const { return m_years.empty() ? 0 : m_years.back(); }
    // The rows [first, last) of simulated year year (1-based).
    std::pair<int, int> YearRows(int year) const;
    // The layers' water columns water_1_cm, water_2_cm, ... as far as they go.
    int LayerCount() const { return m_layerCount; }
    // The column of that name (case as written), or null.
    const DailyColumn* Column(std::string_view name) const;
    // Its values, or a failure naming the file and the column: none of that
    // name, or a cell that is no number (its line and text).
    std::expected<std::span<const double>, Error> Numbers(std::string_view name) const;
    const std::vector<DailyColumn>& Columns() const { return m_columns; }
    const std::string& FileName() const { return m_file; }

private:
    friend std::expected<DailyValues, Error> ParseDailyFile(std::string_view text,
                                                            const std::string& fileName);
    std::string m_file;
    std::vector<DailyDate> m_dates;
    std::vector<int> m_years;
    std::vector<DailyColumn> m_columns; // every column but date and simulated_year
    int m_layerCount = 0;
};

// Reads the text of a daily file (lines end in CR LF or LF). Needs one
// header line of distinct names, among them date (ISO dates, real ones) and
// simulated_year (1, then each the same or one more), and a cell for every
// name on every line. A failure names the file, the line and, where there is
// one, the column and the text.
std::expected<DailyValues, Error> ParseDailyFile(std::string_view text, const std::string& fileName);
std::expected<DailyValues, Error> ReadDailyFile(const std::string& path);

// The rows [first, last) of the named columns as cells for a CSV: a header
// row (date, then the names) and a row a day, each value the shortest text
// that reads back as the same double. Every name must be a numeric column.
TextRows DailyCells(const DailyValues& days, int first, int last, std::span<const std::string> names);

} // namespace quilvan
