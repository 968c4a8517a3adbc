// A spectrum chart with its text off the data: the frame and its axes in a style, the curves and
// bands inside the frame, and under the axes a panel that holds the legend of the kinds and the
// bands, how the curves are scaled, and every file and depth drawn with its conditions. Nothing
// but the curves, the bands and the grid is drawn inside the frame.
#pragma once

#include "chart.h"
#include "chart_content.h"
#include "chart_style.h"

namespace velmora {

// Draws the content onto a cleared chart of the chart's surface. With `fit_height` the surface's
// height is chosen to hold the frame (at about 0.62 of its width) and the whole panel; else the
// frame takes what the panel leaves of the surface (at least 45 % of its height, the panel's last
// lines left out if need be).
void draw_panel_chart(Chart& chart, const ChartContent& content, const ChartLook& look, bool fit_height);

}  // namespace velmora
