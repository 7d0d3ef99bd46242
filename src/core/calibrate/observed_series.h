#pragma once

#include "calibrate/series_date.h"
#include "common/error.h"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan {

// A measured series to fit the model to: a value a day or a value a month,
// in cm (as the model's daily and monthly outputs), sorted by date.
enum class SeriesPeriod { Daily, Monthly };
enum class SeriesUnit { Cm, Mm };

struct DatedValue {
    SeriesDate date;
    double value = 0;
};

struct ObservedSeries {
    SeriesPeriod period = SeriesPeriod::Daily;
    std::vector<DatedValue> values;  // the gaps left out
    std::vector<std::string> header; // the header's cells, trimmed; empty without one
};

// Reads "DATE,VALUE" lines: ISO dates (2001-03-04) for a daily series or
// year-months (2001-03) for a monthly one, one kind throughout, each date
// once, in any order. A first line whose first cell is no date is a header;
// blank lines are skipped; an empty value, NA or N/A is a gap. Values in mm
// are divided by 10. A row that is none of these (a date the calendar does
// not have, a value that is no finite number, a third cell, a date given
// twice) is refused naming the file, its line and its text; so is a file
// without a single value.
std::expected<ObservedSeries, Error> ParseObservedSeries(std::string_view text, const std::string& path,
                                                         SeriesUnit unit);
std::expected<ObservedSeries, Error> ReadObservedSeries(const std::string& path, SeriesUnit unit);

} // namespace quilvan
