#pragma once

#include "calibrate/objectives.h"
#include "calibrate/observed_series.h"

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quilvan {

// Which simulated days make each period (a day or a month) that is held
// against the observations. The simulated days are the same for every run
// of a data set (its climate fixes the calendar), so this is worked out once.
struct ComparedPeriods {
    SeriesPeriod period = SeriesPeriod::Daily;
    bool mean = false;                           // a state (soil water): a month is its days' mean
    std::vector<SeriesDate> dates;               // every simulated period, in order
    std::vector<std::vector<std::size_t>> days;  // the simulated days of each
    std::vector<std::optional<double>> observed; // per period, where observed
    std::vector<std::size_t> compared;           // the periods that have an observation
    std::size_t outside = 0;                     // observations outside the simulated periods
    std::vector<SeriesDate> incompleteMonths;    // months left out for a gap in their days
};

// days: the date of each simulated day. A daily comparison takes each
// observed day; a monthly one takes each observed month whole (the sum of
// its days for a flux, with mean their mean), or, from a daily series, each
// month all of whose simulated days were observed. A monthly series cannot
// be compared by day; that is refused.
std::expected<ComparedPeriods, std::string> ComparePeriods(std::span<const SeriesDate> days,
                                                           const ObservedSeries& observed,
                                                           SeriesPeriod period, bool mean);

// "1 month with days missing from the observations is left out (2001-02)",
// "14 months with days missing ... are left out (2001-01, ..., 2001-05, …)";
// empty when none is.
std::string IncompleteMonthsNote(const ComparedPeriods& periods);

// From a daily series by month, fewer than two complete months: that says
// what is wrong better than a count of values in the simulated period.
std::optional<std::string> IncompleteMonthsProblem(const ComparedPeriods& periods);

// The periods' values from a run's daily values.
std::vector<double> PeriodValues(const ComparedPeriods& periods, std::span<const double> daily);

// The scores over the compared periods.
FitScores ScoreComparison(const ComparedPeriods& periods, std::span<const double> periodValues);
std::vector<double> ObservedValues(const ComparedPeriods& periods);

} // namespace quilvan
