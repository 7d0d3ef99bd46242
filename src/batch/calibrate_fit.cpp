#include "batch/calibrate_fit.h"
#include "batch/run_pool.h"

#ifndef QUILVAN_WITHOUT_NLOPT

#include <nlopt.hpp>

#include <algorithm>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>

namespace quilvan::batch {

namespace {

using Texts = std::vector<std::string>;

// What the objective of one chain's searches sees.
struct Chain {
    int number = 0;
    std::size_t budget = 0;     // runs for the whole chain
    std::size_t stageLimit = 0; // runs at which the present search stops
    std::size_t runs = 0;
    std::size_t calls = 0;
    std::size_t callLimit = 0;
    FitStage stage = FitStage::Global;
    FitRunner* runner = nullptr;
    const std::function<Texts(const std::vector<double>&)>* toTexts = nullptr;
    const std::function<bool()>* stop = nullptr;
    // The search moves the free fields; the others stay as in fixed.
    std::vector<std::size_t> free;
    std::vector<double> fixed;
    std::map<Texts, double> seen;
    std::vector<FitRecord> records;
    std::vector<double> bestX;
    double bestLoss = kFailedLoss * 2;
    std::function<void(double)> ran; // shared with the other chains
};

// A search that only meets sets it has run would go on for ever.
struct OutOfRuns {};

double Loss(Chain& chain, const std::vector<double>& full)
{
    if ((*chain.stop)() || chain.runs >= chain.stageLimit || ++chain.calls > chain.callLimit)
        throw OutOfRuns{};
    const Texts texts = (*chain.toTexts)(full);
    if (const auto at = chain.seen.find(texts); at != chain.seen.end())
        return at->second;
    Evaluation evaluation = chain.runner->Evaluate(texts);
    ++chain.runs;
    const double loss = evaluation.loss;
    chain.seen.emplace(texts, loss);
    if (loss < chain.bestLoss) {
        chain.bestLoss = loss;
        chain.bestX = full;
    }
    chain.records.push_back({chain.number, chain.stage, std::move(evaluation)});
    chain.ran(loss);
    return loss;
}

double Objective(const std::vector<double>& x, std::vector<double>& /*gradient*/, void* data)
{
    Chain& chain = *static_cast<Chain*>(data);
    std::vector<double> full = chain.fixed;
    for (std::size_t k = 0; k < chain.free.size(); ++k)
        full[chain.free[k]] = std::clamp(x[k], 0.0, 1.0);
    try {
        return Loss(chain, full);
    } catch (const OutOfRuns&) {
        throw nlopt::forced_stop();
    }
}

// One NLopt search of the chain's free fields from x (a full point), to the
// stage's limit of runs. The chain's records keep what it found, also when
// the search ends early: on the budget, a Ctrl-C, or roundoff near a
// plateau of the rounded values.
void Search(nlopt::algorithm algorithm, Chain& chain, const std::vector<double>& x, double step,
            double tolerance, const FitSettings& settings)
{
    const auto n = static_cast<unsigned>(chain.free.size());
    chain.fixed = x;
    chain.calls = 0;
    chain.callLimit = 20 * chain.budget + 100;
    nlopt::opt search(algorithm, n);
    search.set_lower_bounds(std::vector<double>(n, 0.0));
    search.set_upper_bounds(std::vector<double>(n, 1.0));
    search.set_min_objective(Objective, &chain);
    search.set_maxeval(static_cast<int>(std::min<std::size_t>(chain.callLimit, 1u << 30)));
    std::vector<double> start(n), quantum(n), steps(n);
    for (unsigned k = 0; k < n; ++k) {
        start[k] = x[chain.free[k]];
        quantum[k] = std::max(tolerance, settings.quantum[chain.free[k]]);
        steps[k] = std::max(step, 4 * quantum[k]);
    }
    if (algorithm != nlopt::GN_CRS2_LM) {
        // Steps below the data file's three decimals change nothing.
        search.set_xtol_abs(quantum);
        search.set_initial_step(steps);
    }
    double value = 0;
    try {
        search.optimize(start, value);
    } catch (const std::exception&) {
    }
}

// A field whose data-file step is coarse in its range: the searches meet
// plateaus along it, so the last stage walks it step by step.
constexpr double kCoarseStep = 1e-4;
// How closely the walk fits the other fields for each step (in [0, 1]).
constexpr double kWalkTolerance = 3e-4;

// The last stage, on the data file's steps: from the best set, each coarse
// field one step up or down while the others are fitted again, as long as
// that improves the fit.
void WalkCoarseSteps(Chain& chain, const FitSettings& settings)
{
    const std::size_t n = settings.start.size();
    std::vector<std::size_t> coarse, fine;
    for (std::size_t k = 0; k < n; ++k)
        (settings.quantum[k] > kCoarseStep ? coarse : fine).push_back(k);
    if (coarse.empty())
        return;
    // The others fitted again with the coarse fields held; loosely while
    // walking, closely at the end.
    const auto refit = [&](const std::vector<double>& x, double tolerance) {
        if (fine.empty()) {
            chain.free.clear();
            chain.fixed = x;
            chain.calls = 0;
            chain.callLimit = chain.budget;
            Loss(chain, x);
            return;
        }
        chain.free = fine;
        Search(nlopt::LN_NELDERMEAD, chain, x, 0.02, tolerance, settings);
    };
    try {
        // Loosely first, then closely, where a step's gain is small.
        for (const double tolerance : {kWalkTolerance, 0.0})
            for (bool improved = true; improved;) {
                improved = false;
                for (const std::size_t c : coarse)
                    for (const int direction : {1, -1}) {
                        // Strides double while they help, and start again at
                        // one step once one does not.
                        for (int stride = 1;;) {
                            std::vector<double> x = chain.bestX;
                            x[c] = settings.neighbour(c, x[c], direction * stride);
                            if (x[c] == chain.bestX[c])
                                break;
                            const double before = chain.bestLoss;
                            refit(x, tolerance);
                            if (chain.bestLoss < before) {
                                improved = true;
                                stride *= 2;
                            } else if (stride == 1) {
                                break;
                            } else {
                                stride = 1;
                            }
                        }
                    }
            }
        refit(chain.bestX, 0);
    } catch (const OutOfRuns&) {
    }
}

std::uint64_t ChainSeed(std::uint64_t seed, std::size_t chain)
{
    // SplitMix64, so that seeds 1 and 2 share no chain.
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ull + (chain + 1) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

FitOutcome RunFit(const FitSettings& settings, const FitModel& model,
                  const std::function<std::vector<std::string>(const std::vector<double>&)>& toTexts,
                  const std::function<bool()>& stop, const std::function<void(std::size_t, double)>& shown)
{
    const std::size_t n = settings.start.size();
    const bool anyCoarse = std::ranges::any_of(settings.quantum, [](double q) { return q > kCoarseStep; });
    const std::size_t lastRuns =
        anyCoarse ? static_cast<std::size_t>(settings.lastShare * settings.maxRuns) : 0;
    const std::size_t chainRuns = settings.maxRuns - lastRuns;
    const auto chainCount = static_cast<std::size_t>(std::max(1, settings.chains));
    std::vector<Chain> chains(chainCount + 1); // the last is the final stage's
    std::mutex mutex;                          // over done and best
    std::size_t done = 0;
    double best = kFailedLoss * 2;
    for (std::size_t c = 0; c <= chainCount; ++c) {
        Chain& chain = chains[c];
        chain.number = static_cast<int>(c + 1);
        chain.budget = c == chainCount ? 0 : chainRuns / chainCount + (c < chainRuns % chainCount);
        chain.toTexts = &toTexts;
        chain.stop = &stop;
        chain.bestX = settings.start;
        chain.free.resize(n);
        std::iota(chain.free.begin(), chain.free.end(), std::size_t{0});
        chain.ran = [&](double loss) {
            const std::lock_guard lock(mutex);
            best = std::min(best, loss);
            shown(++done, best);
        };
    }
    // The model runs go to the sweep's run pool on the threads asked for;
    // every chain searches on a thread of its own at once, waiting there
    // while its sets run, so that the pool finds sets of several chains to
    // run together.
    RunPool runs(PoolModel(model), std::max(settings.threads, 1));
    const auto work = [&](std::size_t c) {
        FitRunner runner(model, runs);
        Chain& chain = chains[c];
        chain.runner = &runner;
        // NLopt's generator is the thread's own.
        nlopt::srand(ChainSeed(settings.seed, c));
        chain.stageLimit = static_cast<std::size_t>(settings.globalShare * static_cast<double>(chain.budget));
        Search(nlopt::GN_CRS2_LM, chain, settings.start, 0, 0, settings);
        chain.stage = FitStage::Local;
        chain.stageLimit = chain.budget;
        Search(nlopt::LN_NELDERMEAD, chain, chain.bestX, 0.05, 0, settings);
        chain.runner = nullptr;
    };
    {
        std::vector<std::jthread> searches;
        for (std::size_t c = 0; c < chainCount; ++c)
            searches.emplace_back(work, c);
    }
    // The last stage starts from the chains' best, with what they left of
    // the budget, and does not run a set again.
    Chain& last = chains[chainCount];
    last.stage = FitStage::Final;
    std::size_t used = 0;
    for (std::size_t c = 0; c < chainCount; ++c) {
        used += chains[c].runs;
        last.seen.insert(chains[c].seen.begin(), chains[c].seen.end());
        if (chains[c].bestLoss < last.bestLoss) {
            last.bestLoss = chains[c].bestLoss;
            last.bestX = chains[c].bestX;
        }
    }
    last.budget = settings.maxRuns - used;
    last.stageLimit = last.budget;
    if (anyCoarse && last.budget > 0 && !stop()) {
        FitRunner runner(model, runs);
        last.runner = &runner;
        WalkCoarseSteps(last, settings);
    }

    FitOutcome outcome;
    for (Chain& chain : chains)
        std::ranges::move(chain.records, std::back_inserter(outcome.records));
    for (std::size_t k = 0; k < outcome.records.size(); ++k)
        if (outcome.records[k].evaluation.loss < outcome.records[outcome.best].evaluation.loss)
            outcome.best = k;
    outcome.stopped = stop();
    return outcome;
}

} // namespace quilvan::batch

#else

namespace quilvan::batch {

FitOutcome RunFit(const FitSettings&, const FitModel&,
                  const std::function<std::vector<std::string>(const std::vector<double>&)>&,
                  const std::function<bool()>&, const std::function<void(std::size_t, double)>&)
{
    return {};
}

} // namespace quilvan::batch

#endif
