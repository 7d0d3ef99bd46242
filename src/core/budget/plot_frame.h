#pragma once

namespace quilvan {

// The y extent of the frame the budget graphs are plotted in. The graph
// scale's steps are units of this frame (twips, 1/1440 inch), so every
// drawing of a graph (the window, an export) shares it, and the batch tool
// prints the same scale without any window.
inline constexpr double kPlotTopY = 400;
inline constexpr double kPlotAxisY = 4900;
inline constexpr double kPlotHeight = kPlotAxisY - kPlotTopY;

} // namespace quilvan
