#pragma once

#include "budget/daily_graph.h"
#include "budget/graph_geometry.h"

#include <span>
#include <string>

namespace quilvan {

// Horizontal bars from zero, one per entry in the order given, labelled on
// the left, with a value axis along the bottom and the title above: a
// picture the graphs' drawing paints (the batch tool's sensitivity writes
// Morris's mu* per field so). Texts are UTF-8.

struct Bar {
    std::string label;
    double value = 0; // what is not finite draws no bar
};

// The height, in twips, the bars need with text lineHeight twips high.
double BarChartHeight(std::size_t bars, double lineHeight);

GraphPicture BarChartGeometry(const std::string& title, const std::string& axisCaption,
                              std::span<const Bar> bars, const DailyGraphLook& look);

} // namespace quilvan
