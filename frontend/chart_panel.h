// A spectrum chart with its text off the data: the frame and its axes in a style, the curves and
// bands inside the frame, and under the axes a panel that holds the legend of the kinds and the
// bands, how the curves are scaled, and every file and depth drawn with its conditions. Nothing
// but the curves, the bands and the grid is drawn inside the frame.
#pragma once

#include <QColor>
#include <QString>
#include <vector>

#include "chart.h"
#include "chart_content.h"
#include "chart_style.h"

namespace velmora {

// A panel of text below a frame, in rows: each piece an optional sample (a line in a pen, with a
// marker on it when `marker` is 0 or more, or a shaded box), then a text.
struct PanelPiece {
  enum class Sample { none, line, shade };
  Sample sample = Sample::none;
  CurvePen pen;
  QColor shade;
  int marker = -1;  // the marker shape (draw_marker) on a line sample; -1 none
  QString text;
  ChartItem::Role role = ChartItem::Role::legend;
};
using PanelRow = std::vector<PanelPiece>;

// A piece placed on a line of the panel, in pixels from the panel's left edge.
struct PlacedPiece {
  PanelPiece piece;
  bool with_sample = false;
  double x = 0;
  int line = 0;
};

// Places the rows' pieces on lines `width` pixels wide: pieces flow left to right; a piece that
// does not fit goes on a new line, and one longer than a line breaks between words, its further
// lines starting under its text. *line_count receives the lines taken.
std::vector<PlacedPiece> place_panel_rows(const std::vector<PanelRow>& rows, const ChartLook& look, double width,
                                          int* line_count);

// Draws placed pieces with the panel's top-left corner at (left, top) pixels of the surface, on a
// chart whose view is set.
void draw_panel_rows(Chart& chart, const std::vector<PlacedPiece>& placed, const ChartLook& look, double left,
                     double top);

// Draws the content onto a cleared chart of the chart's surface. With `fit_height` the surface's
// height is chosen to hold the frame (at about 0.62 of its width) and the whole panel; else the
// frame takes what the panel leaves of the surface (at least 45 % of its height, the panel's last
// lines left out if need be).
void draw_panel_chart(Chart& chart, const ChartContent& content, const ChartLook& look, bool fit_height);

}  // namespace velmora
