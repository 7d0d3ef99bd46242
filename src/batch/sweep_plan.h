#pragma once

#include "batch/model_run.h"
#include "batch/plan_file.h"

#include "common/error.h"
#include "data/input_data_set.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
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

// A row's line of the plan as read again for its run, before its cells are
// taken apart (which the runs do on their own threads).
struct PlanLine {
    int number = 0;
    std::size_t line = 0; // the file's, 0 for its first
    std::string text;
};

class Plan;

// The shard's rows one after another, read from the plan's file a window
// at a time.
class PlanRows {
public:
    // The next row of the shard; false after its last.
    std::expected<bool, Error> Next(PlanLine& row);

private:
    friend class Plan;
    PlanRows(PlanFile file, PlanShare share, std::size_t total)
        : m_file(std::move(file)), m_share(share), m_total(total)
    {
    }

    PlanFile m_file;
    PlanShare m_share;
    std::size_t m_total; // rows of every shard
    std::string_view m_window;
    std::size_t m_at = 0;   // in m_window
    std::size_t m_line = 0; // the next line's
    std::size_t m_number = 1;
    std::size_t m_from = 1; // rows numbered below it are passed over
};

// The plan as checked: its columns, and where its rows are in its file. No
// row is kept: the runs read the plan again as they go (PlanRows), so that
// a sweep of ten million rows takes the memory of one of ten thousand. The
// plan's file must stay as it is until the sweep ends; a row that then
// reads otherwise than checked is refused.
class Plan {
public:
    Plan() = default;
    Plan(Plan&&) = default;
    Plan& operator=(Plan&&) = default;

    const std::string& Path() const { return m_path; }
    const std::vector<std::string>& Columns() const { return m_columns; }
    std::size_t RowCount() const { return m_rowCount; }
    int Number(std::size_t k) const;
    // The first of the rows numbered number or later, RowCount() if none is.
    std::size_t FindRow(int number) const;

    // The shard's rows from its k-th on.
    std::expected<PlanRows, Error> RowsFrom(std::size_t k) const;
    // The row a line of it holds, its cells checked again.
    std::expected<PlanRow, Error> MakeRow(const PlanLine& line) const;

    // Row k read from the file: quick when k is at or a little after the
    // one read last, as when rows are read in order. Not for threads that
    // share the plan. The plan's file read otherwise than checked (or not
    // at all) throws std::runtime_error; ReadRow says so as a value.
    std::expected<PlanRow, Error> ReadRow(std::size_t k) const;
    PlanRow Row(std::size_t k) const;
    std::string Prefix(std::size_t k) const;

private:
    friend std::expected<Plan, Error> ReadPlan(const std::string& path, const InputDataSet& base,
                                               PlanShare share, int threads);

    // Where a run of whole lines starts in the file: its first line's
    // number and the number of its first row.
    struct Mark {
        std::uint64_t offset = 0;
        std::size_t line = 0;
        std::size_t number = 1;
    };
    // Where ReadRow read last.
    struct Cursor {
        std::optional<PlanRows> rows;
        std::size_t next = 0; // the shard's row rows gives next
    };

    std::string m_path;
    PlanFile::Identity m_identity;        // the file as checked
    std::vector<std::string> m_columns;   // the slot names
    std::vector<Override> m_slots;        // a field's slot, or a key of the model section
    std::vector<std::string> m_baseCells; // the data file's values, as a prefix shows an empty cell
    PlanShare m_share;
    std::size_t m_total = 0;    // rows of every shard
    std::size_t m_rowCount = 0; // of this shard
    std::vector<Mark> m_marks;  // in file order, the first where the rows begin
    std::shared_ptr<Cursor> m_cursor = std::make_shared<Cursor>();
};

// Reads the whole plan for runs on base and checks every cell of every row,
// of every shard, as a --set value is checked, so that all shards refuse the
// same plan before any run; on up to threads threads, a window of the plan
// at a time. A refusal names the plan's line, the row, the column and the
// text. Lines end as in a data file (CR LF, LF or a lone CR); blanks and
// tabs around a cell are no part of it. A line without values (a blank one,
// or one of empty cells) is no row, and the first line with values names
// the fields (or keys of the model section); an empty cell keeps base's
// value, which the row's prefix then shows.
std::expected<Plan, Error> ReadPlan(const std::string& path, const InputDataSet& base, PlanShare share,
                                    int threads);

} // namespace quilvan::batch
