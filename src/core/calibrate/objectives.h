#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace quilvan {

// How well a simulated series follows an observed one, as hydrologists
// score it. Both spans hold the same periods in the same order: only the
// periods that have an observation are passed (a gap is simply left out).
// Means and standard deviations are over those n periods, with 1/n.
struct FitScores {
    std::size_t count = 0; // n, the periods compared
    // Kling-Gupta efficiency (Gupta et al. 2009) and its three parts:
    // KGE = 1 - sqrt((r - 1)^2 + (alpha - 1)^2 + (beta - 1)^2).
    double kge = 0;
    double r = 0;     // Pearson correlation of simulated and observed
    double alpha = 0; // sigma_sim / sigma_obs
    double beta = 0;  // mean_sim / mean_obs
    // Nash-Sutcliffe efficiency: 1 - sum (s - o)^2 / sum (o - mean_obs)^2.
    double nse = 0;
    double rmse = 0; // sqrt(sum (s - o)^2 / n), in the series' unit
    // Percent bias, 100 sum (s - o) / sum o: positive when the simulation
    // gives more than was observed.
    double pbias = 0;
};

// The scores of simulated against observed. The observations must vary and
// must not sum to zero (CheckObservations), or r, alpha, beta, NSE and PBIAS
// have no value. A simulated series without any variation has no
// correlation: r is taken as 0 there, so that it scores below any series
// that follows the observations at all.
FitScores ScoreFit(std::span<const double> simulated, std::span<const double> observed);

// Why the observations cannot be scored against, if they cannot: fewer than
// two, no variation, or a sum of zero.
std::optional<std::string_view> ObservationProblem(std::span<const double> observed);

// What a fit minimises, and how the scores make that number.
enum class Objective { Kge, Nse, Rmse, Bias };

// 1 - KGE, 1 - NSE, RMSE, |PBIAS|: 0 is a perfect fit for each.
double ObjectiveLoss(Objective objective, const FitScores& scores);

// "kge", "nse", "rmse", "bias", as the command line names them.
std::optional<Objective> ObjectiveNamed(std::string_view name);
std::string_view ObjectiveName(Objective objective);

// The objective's score itself (KGE, NSE, RMSE or PBIAS), for titles.
double ObjectiveScore(Objective objective, const FitScores& scores);

} // namespace quilvan
