/*
 * Scores a simulated series against an observed one and turns the scores into the single number a
 * fit minimises or a title shows. ScoreFit divides by the spread and the sum of the observations
 * without testing them, so ObservationProblem has to be asked first. ObjectiveLoss and
 * ObjectiveScore then pick from the finished FitScores.
 */
#include "calibrate/objectives.h"

#include <algorithm>
#include <cmath>

namespace quilvan {

FitScores ScoreFit(std::span<const double> simulated, std::span<const double> observed)
{
    FitScores scores;
    // The longer span's surplus is ignored. With nothing to compare, the scores stay 0 and count
    // tells the caller so.
    const std::size_t n = std::min(simulated.size(), observed.size());
    scores.count = n;
    if (n == 0)
        return scores;
    double sumS = 0, sumO = 0;
    for (std::size_t k = 0; k < n; ++k) {
        sumS += simulated[k];
        sumO += observed[k];
    }
    const double meanS = sumS / static_cast<double>(n);
    const double meanO = sumO / static_cast<double>(n);
    // Deviations from the means, not raw squares, so that a series far from
    // zero keeps its digits.
    double varS = 0, varO = 0, cov = 0, squaredError = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double ds = simulated[k] - meanS;
        const double dobs = observed[k] - meanO;
        varS += ds * ds;
        varO += dobs * dobs;
        cov += ds * dobs;
        const double e = simulated[k] - observed[k];
        squaredError += e * e;
    }
    const double sigmaS = std::sqrt(varS / static_cast<double>(n));
    const double sigmaO = std::sqrt(varO / static_cast<double>(n));
    // The 1/n of covariance and variances cancels, so the plain sums serve here and in NSE. A flat
    // simulated series gets r = 0 and alpha = 0, so its KGE cannot exceed 1 - sqrt(2), about
    // -0.41.
    scores.r = varS > 0 && varO > 0 ? cov / std::sqrt(varS * varO) : 0;
    scores.alpha = sigmaS / sigmaO;
    scores.beta = meanS / meanO;
    scores.kge = 1 - std::sqrt((scores.r - 1) * (scores.r - 1) + (scores.alpha - 1) * (scores.alpha - 1) +
                               (scores.beta - 1) * (scores.beta - 1));
    scores.nse = 1 - squaredError / varO;
    scores.rmse = std::sqrt(squaredError / static_cast<double>(n));
    scores.pbias = 100 * (sumS - sumO) / sumO;
    return scores;
}

std::optional<std::string_view> ObservationProblem(std::span<const double> observed)
{
    // This also covers an empty span, for which observed.front() below would be undefined.
    if (observed.size() < 2)
        return "fewer than two observed values fall in the simulated period";
    double sum = 0;
    bool varies = false;
    for (const double o : observed) {
        sum += o;
        // Comparing with the first value is enough: if none differs from it, all are equal.
        varies = varies || o != observed.front();
    }
    if (!varies)
        return "the observed values do not vary, so r, alpha and NSE have no value";
    // Comes after the test for variation, so observations that are all zero are reported as not
    // varying.
    if (sum == 0)
        return "the observed values sum to zero, so beta and PBIAS have no value";
    return std::nullopt;
}

double ObjectiveLoss(Objective objective, const FitScores& scores)
{
    // KGE and NSE are best at 1 and are turned round, so 0.8 becomes a loss of 0.2. The bias loses
    // its sign: -12 and 12 percent are equally bad.
    switch (objective) {
    case Objective::Kge:
        return 1 - scores.kge;
    case Objective::Nse:
        return 1 - scores.nse;
    case Objective::Rmse:
        return scores.rmse;
    case Objective::Bias:
        return std::fabs(scores.pbias);
    }
    return scores.rmse;
}

double ObjectiveScore(Objective objective, const FitScores& scores)
{
    switch (objective) {
    case Objective::Kge:
        return scores.kge;
    case Objective::Nse:
        return scores.nse;
    case Objective::Rmse:
        return scores.rmse;
    case Objective::Bias:
        // The sign stays here, unlike in the loss, so a title can tell too much from too little.
        return scores.pbias;
    }
    return scores.rmse;
}

std::optional<Objective> ObjectiveNamed(std::string_view name)
{
    // The names come from ObjectiveName, so both directions agree. A new objective must join this
    // list too, or its name is not found. Case matters.
    for (const Objective o : {Objective::Kge, Objective::Nse, Objective::Rmse, Objective::Bias})
        if (name == ObjectiveName(o))
            return o;
    return std::nullopt;
}

std::string_view ObjectiveName(Objective objective)
{
    switch (objective) {
    case Objective::Kge:
        return "kge";
    case Objective::Nse:
        return "nse";
    case Objective::Rmse:
        return "rmse";
    case Objective::Bias:
        return "bias";
    }
    return "rmse";
}

} // namespace quilvan
