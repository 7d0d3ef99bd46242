#pragma once

#include "batch/calibrate_model.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace quilvan::batch {

// Whether this build has the optimizers (a static build may lack NLopt).
#ifdef QUILVAN_WITHOUT_NLOPT
inline constexpr bool kHaveOptimizers = false;
#else
inline constexpr bool kHaveOptimizers = true;
#endif

// The search, in three stages. First `chains` independent chains, each a
// global search with bounds (NLopt's controlled random search with local
// mutation, GN_CRS2_LM) from the start values, then a local polish from the
// best it found (LN_NELDERMEAD: BOBYQA's quadratic model stalls on the
// plateaus the data file's three decimals make). Last, from the best of all,
// a walk over the data file's steps of each field whose step is coarse in
// its range (a field capacity's 0.001 in 0.1:0.45), the others fitted again
// by Nelder-Mead at each step: along a valley where such a field trades
// against others, the searches stop a few steps short.
// Each chain draws from a seed of its own (from --seed and its number) and
// runs on one thread from start to end, and the last stage starts from all
// of them, so the result for a seed is the same whatever the thread count.
// The fields move in [0, 1] (their ranges, log ones in the logarithm); a set
// is run at the data file's three decimals, and a set met again is not run
// again.
struct FitSettings {
    std::vector<double> start;   // in [0, 1], a field each
    std::vector<double> quantum; // the data file's step in [0, 1] near the start, a field each
    std::size_t maxRuns = 2000;  // model runs, over all chains
    int chains = 4;
    int threads = 1;
    std::uint64_t seed = 1;
    double globalShare = 0.5; // of a chain's runs, for the global search
    double lastShare = 0.25;  // of all runs, kept for the last stage
    // The place in [0, 1] of the value `steps` values of three decimals above
    // (below, for steps < 0) the field's value at u, held in its range.
    std::function<double(std::size_t field, double u, int steps)> neighbour;
};

// Which search evaluated a set: a chain's global or local one, or the last
// stage, which walks the fields with coarse steps.
enum class FitStage { Global, Local, Final };

// An evaluated set, as evaluations.csv lists it.
struct FitRecord {
    int chain = 0; // 1-based; the last stage counts as chain C + 1
    FitStage stage = FitStage::Global;
    Evaluation evaluation;
};

struct FitOutcome {
    std::vector<FitRecord> records; // chain by chain, each in its order
    std::size_t best = 0;           // the lowest loss; the first such
    bool stopped = false;           // stop was set before the budget was spent
};

// toTexts: a point of [0, 1]^n as the fields' texts (three decimals);
// runner: one per thread; shown: after every run, with the runs done and the
// best loss so far (called under a lock). stop is asked before every run, from
// any thread.
FitOutcome RunFit(const FitSettings& settings, const FitModel& model,
                  const std::function<std::vector<std::string>(const std::vector<double>&)>& toTexts,
                  const std::function<bool()>& stop, const std::function<void(std::size_t, double)>& shown);

} // namespace quilvan::batch
