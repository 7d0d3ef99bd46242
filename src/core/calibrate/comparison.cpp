/*
 * Matches simulated days with observations by day or by month, and scores a run on the periods
 * that have both. ComparePeriods does the matching once; its result holds indices into the
 * simulated days and into its own period lists, and the later functions use these to turn any
 * run's daily values into period values and scores. The daily values of a run must therefore
 * follow the same days, in the same order, as those given to ComparePeriods.
 */
#include "calibrate/comparison.h"

#include <map>

namespace quilvan {

std::expected<ComparedPeriods, std::string> ComparePeriods(std::span<const SeriesDate> days,
                                                           const ObservedSeries& observed,
                                                           SeriesPeriod period, bool mean)
{
    if (period == SeriesPeriod::Daily && observed.period == SeriesPeriod::Monthly)
        return std::unexpected("the observed series is monthly: it is compared by month, not by day");
    ComparedPeriods periods;
    periods.period = period;
    periods.mean = mean;
    // Finds a period's index in dates, days and observed, which run in parallel in order of first
    // appearance.
    std::map<SeriesDate, std::size_t> periodOf;
    for (std::size_t d = 0; d < days.size(); ++d) {
        // Day 0 stands for the whole month, so all days of a month share one key.
        const SeriesDate key =
            period == SeriesPeriod::Daily ? days[d] : SeriesDate{days[d].year, days[d].month, 0};
        const auto [at, fresh] = periodOf.emplace(key, periods.dates.size());
        if (fresh) {
            periods.dates.push_back(key);
            periods.days.emplace_back();
        }
        periods.days[at->second].push_back(d);
    }
    periods.observed.assign(periods.dates.size(), std::nullopt);

    if (period == SeriesPeriod::Daily || observed.period == SeriesPeriod::Monthly) {
        for (const DatedValue& v : observed.values) {
            // The lookup is by exact date, so a monthly observation has to carry day 0 to be
            // found. Of two values for one date, the later one stays.
            const auto at = periodOf.find(v.date);
            if (at == periodOf.end())
                ++periods.outside;
            else
                periods.observed[at->second] = v.value;
        }
    } else {
        // Daily observations by month: a month counts only with all its days.
        std::map<SeriesDate, std::pair<double, std::size_t>> months;
        // Of two values for one day, the first one stays, as emplace does not overwrite.
        std::map<SeriesDate, double> byDay;
        for (const DatedValue& v : observed.values)
            byDay.emplace(v.date, v.value);
        for (std::size_t p = 0; p < periods.dates.size(); ++p) {
            double sum = 0;
            std::size_t seen = 0;
            for (const std::size_t d : periods.days[p])
                if (const auto at = byDay.find(days[d]); at != byDay.end()) {
                    sum += at->second;
                    ++seen;
                    // Days that are used are taken out, so that what remains at the end lies
                    // outside the simulated days.
                    byDay.erase(at);
                }
            // Complete means every simulated day, not every calendar day: a run starting on 15
            // January needs 17 observed days for that month. A month with no observed day at all
            // is not listed as incomplete.
            if (seen == periods.days[p].size())
                periods.observed[p] = mean ? sum / static_cast<double>(seen) : sum;
            else if (seen > 0)
                periods.incompleteMonths.push_back(periods.dates[p]);
        }
        periods.outside = byDay.size();
    }
    // Indices are collected in ascending order, so simulated and observed values pair up in time
    // order.
    for (std::size_t p = 0; p < periods.observed.size(); ++p)
        if (periods.observed[p])
            periods.compared.push_back(p);
    return periods;
}

namespace {

// The first few months, then "…".
std::string MonthsNamed(std::span<const SeriesDate> months)
{
    constexpr std::size_t kNamed = 5;
    std::string text;
    for (std::size_t k = 0; k < months.size() && k < kNamed; ++k)
        text += (k == 0 ? "" : ", ") + SeriesDateText(months[k]);
    if (months.size() > kNamed)
        text += ", \u2026";
    return text;
}

std::string MonthsMissingDays(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " month" : " months") + " with days missing";
}

} // namespace

std::string IncompleteMonthsNote(const ComparedPeriods& periods)
{
    const std::size_t count = periods.incompleteMonths.size();
    if (count == 0)
        return {};
    return MonthsMissingDays(count) + " from the observations " + (count == 1 ? "is" : "are") +
           " left out (" + MonthsNamed(periods.incompleteMonths) + ")";
}

std::optional<std::string> IncompleteMonthsProblem(const ComparedPeriods& periods)
{
    // Too few periods without an incomplete month has another cause, which is left to the caller.
    if (periods.compared.size() >= 2 || periods.incompleteMonths.empty())
        return std::nullopt;
    return std::string(periods.compared.empty() ? "no month" : "only one month") +
           " of the observed days is complete, and a monthly comparison needs every day of a month and "
           "two months at least: " +
           MonthsMissingDays(periods.incompleteMonths.size()) + " are left out (" +
           MonthsNamed(periods.incompleteMonths) + ")";
}

// Gives one value for every simulated period, observed or not, so that periods.compared can index
// the result. Thirty days of 2.0 come to 60 as a sum and to 2.0 with mean set.
std::vector<double> PeriodValues(const ComparedPeriods& periods, std::span<const double> daily)
{
    std::vector<double> values;
    values.reserve(periods.days.size());
    for (const auto& days : periods.days) {
        double sum = 0;
        for (const std::size_t d : days)
            sum += daily[d];
        values.push_back(periods.mean && !days.empty() ? sum / static_cast<double>(days.size()) : sum);
    }
    return values;
}

std::vector<double> ObservedValues(const ComparedPeriods& periods)
{
    std::vector<double> values;
    // An index is in compared just when its observation is set, so the dereference always finds a
    // value.
    for (const std::size_t p : periods.compared)
        values.push_back(*periods.observed[p]);
    return values;
}

// periodValues must cover all periods, as PeriodValues returns them; the selection of the compared
// ones is made here.
FitScores ScoreComparison(const ComparedPeriods& periods, std::span<const double> periodValues)
{
    std::vector<double> simulated, observed;
    simulated.reserve(periods.compared.size());
    observed.reserve(periods.compared.size());
    for (const std::size_t p : periods.compared) {
        simulated.push_back(periodValues[p]);
        observed.push_back(*periods.observed[p]);
    }
    return ScoreFit(simulated, observed);
}

} // namespace quilvan
