// The curves and bands of a spectrum chart, in the frame's user units: a bin's middle at
// x = (10 n - 5) on the 300 keV axis (stretched for a shorter one), a count c at
// y = 1000 c / divisor, cut at the frame's right edge.
#pragma once

#include <QColor>
#include <QPolygonF>

#include "chart.h"
#include "chart_content.h"
#include "chart_style.h"

namespace velmora {

// The x of a bin's middle, and of an energy, on a chart whose right edge stands for axis_kev.
double bin_x(int n, double axis_kev);
double energy_x(double kev, double axis_kev);

// A curve through the middles of the bins 1 ... rows, from the origin, at the current line
// width. With `origin_point` a one-pixel point at the origin goes first (as the screen draws).
void draw_curve(Chart& chart, const GraphCurve& curve, int rows, double divisor, double axis_kev, const QColor& colour,
                Qt::PenStyle style, bool origin_point);

// A data marker centred at a point in user units, `radius` pixels of the surface across half its
// width, in a shape: 0 a filled circle, 1 a square, 2 a triangle, 3 a diamond, 4 a downward
// triangle, then again. The marker radius of a look scales with its curves' width.
void draw_marker(Chart& chart, const QPointF& centre, double radius, int shape, const QColor& colour);
double marker_radius(const ChartLook& look);

// The band of plus/minus one standard deviation around a curve, never below the zero line.
void draw_band(Chart& chart, const GraphCurve& curve, int rows, double divisor, double axis_kev, const QColor& colour);

}  // namespace velmora
