#pragma once

#include "budget/daily_file.h"
#include "budget/graph_geometry.h"
#include "common/error.h"

#include <expected>
#include <span>
#include <string>
#include <vector>

namespace quilvan {

// The daily view's picture as lines and texts in twips, without any window:
// the view and its exports draw this one description, as the budget graph
// does. Two panels over the same days: the hydrograph (each day's
// precipitation a bar hanging from the top against the right axis, runoff
// and drainage lines against the left one) and the water of each soil layer.

// The columns the view plots, checked to be there and to hold numbers.
struct DailySeries {
    std::span<const DailyDate> dates;
    std::span<const double> precipitation, runoff, drainage;
    std::vector<std::span<const double>> water; // layer 1 first
};

// The daily view's columns of the file, or the reader's failure naming the
// column (none, or a cell that is no number). A file without any layer's
// water is refused too.
std::expected<DailySeries, Error> DailyPlotSeries(const DailyValues& days);

// The names of the columns the view plots, in its CSV's order.
std::vector<std::string> DailyPlotColumns(const DailyValues& days);

// How large the picture is and how large its text: the height of a line
// and the width of a digit of the drawing font, in twips.
struct DailyGraphLook {
    double width = 0, height = 0;
    double lineHeight = 200, digitWidth = 100;
};

struct DailyGraph {
    GraphPicture picture;
    // Where the days stand: from plotLeft to plotRight, first to last - 1.
    double plotLeft = 0, plotRight = 0;
    double hydrographTop = 0, waterBottom = 0;
    int first = 0, last = 0;
    // The row under x (clamped to the rows shown).
    int RowAt(double x) const;
};

// The rows [first, last) of the series, titled by caption (the year or
// years shown). With more days than the plot has pixels, each pixel column
// keeps its smallest and largest values (and the largest bar), so that no
// peak is lost and the picture stays small.
DailyGraph DailyGraphGeometry(const DailySeries& series, int first, int last, const std::string& caption,
                              const DailyGraphLook& look);

// "2001-04-01 to 2001-09-30, 183 days".
std::string DailyRangeText(const DailySeries& series, int first, int last);

} // namespace quilvan
