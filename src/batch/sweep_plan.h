#pragma once

#include "batch/model_run.h"

#include "common/error.h"
#include "data/input_data_set.h"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan::batch {

// Which rows of the plan a sweep runs: those whose number is shard modulo
// shardCount.
struct PlanShare {
    int shard = 0;
    int shardCount = 1;
};

// One row of a plan as a run takes it.
struct PlanRow {
    int number = 0; // 1-based, the header not counted
    std::vector<Override> overrides;
    std::string prefix; // "row,value,...," as results.csv starts its lines
};

// The plan as read: its columns and this shard's rows. The rows are kept
// compact, the checked text of each cell one after another in a few
// buffers (a PlanRow for each of 2 million rows took 15 times the plan's
// bytes); a row's PlanRow is made when it is wanted.
class Plan {
public:
    Plan() = default;
    Plan(Plan&&) = default;
    Plan& operator=(Plan&&) = default;
    // The rows point into the buffers.
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    const std::vector<std::string>& Columns() const { return m_columns; }
    std::size_t RowCount() const { return m_rows.size(); }
    int Number(std::size_t k) const;
    PlanRow Row(std::size_t k) const;
    std::string Prefix(std::size_t k) const;
    // The first of the rows numbered number or later, RowCount() if none is.
    std::size_t FindRow(int number) const;

private:
    friend std::expected<Plan, Error> ReadPlan(const std::string& path, const InputDataSet& base,
                                               PlanShare share, int threads);

    // A cell's text in a row's bytes: empty when the cell was, so that the
    // run keeps the data file's value.
    template <class Each> void ForEachCell(std::size_t k, int& number, Each each) const;

    std::vector<std::string> m_columns; // the slot names
    std::vector<FieldSlot> m_slots;
    std::vector<std::string> m_baseCells; // the data file's values, as a prefix shows an empty cell
    std::vector<std::vector<char>> m_buffers;
    std::vector<const char*> m_rows; // where each row's bytes begin
};

// Reads the whole plan for runs on base and checks every cell of every row,
// of every shard, as a --set value is checked, so that all shards refuse the
// same plan before any run; on up to threads threads. A refusal names the
// plan's line, the row, the column and the text. Lines end as in a data
// file (CR LF, LF or a lone CR); blanks and tabs around a cell are no part
// of it. A line without values (a blank one, or one of empty cells) is no
// row, and the first line with values names the fields; an empty cell keeps
// base's value, which the row's prefix then shows.
std::expected<Plan, Error> ReadPlan(const std::string& path, const InputDataSet& base, PlanShare share,
                                    int threads);

} // namespace quilvan::batch
