#pragma once

#include "batch/model_run.h"

#include "common/error.h"
#include "data/input_data_set.h"

#include <expected>
#include <string>
#include <vector>

namespace quilvan::batch {

struct PlanRow {
    int number = 0; // 1-based, the header not counted
    std::vector<Override> overrides;
    std::string prefix; // "row,value,...," as results.csv starts its lines
};

struct Plan {
    std::vector<std::string> columns; // the slot names
    std::vector<PlanRow> rows;        // this shard's only
};

// Which rows of the plan a sweep runs: those whose number is shard modulo
// shardCount.
struct PlanShare {
    int shard = 0;
    int shardCount = 1;
};

// Reads the whole plan for runs on base and checks every cell of every row,
// of every shard, as a --set value is checked, so that all shards refuse the
// same plan before any run; on up to threads threads. A refusal names the
// plan's line, the row, the column and the text. A line without values (a
// blank one, or one of empty cells) is no row; an empty cell keeps base's
// value, which the row's prefix then shows.
std::expected<Plan, Error> ReadPlan(const std::string& path, const InputDataSet& base, PlanShare share,
                                    int threads);

} // namespace quilvan::batch
