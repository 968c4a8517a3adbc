/*
 * Turns a graph's curves into drawing steps in the data frame's user units. bin_x places each 0.5
 * keV bin along x for the chosen energy axis. bin_points builds a line or band edge, cut where it
 * crosses the frame's right edge. draw_curve draws a curve from the origin, draw_band fills
 * between count − sd and count + sd, and draw_marker draws one of five shapes sized in surface
 * pixels. Heights are 1000 · count / divisor, so the divisor's count reaches frame_top.
 */
#include "chart_curves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora {

namespace {

// `start`, then the points of the bins 1 ... rows, cut where they pass the frame's right edge.
template <typename Height>
QPolygonF bin_points(int rows, double axis_kev, QPointF start, Height&& height_at) {
  QPolygonF points{start};
  for (int n = 1; n <= rows; ++n) {
    const QPointF next(bin_x(n, axis_kev), tame(height_at(n)));
    if (next.x() > frame_right) {
      const QPointF last = points.back();
      // The crossing point is interpolated linearly; when the new x is not right of the last, t is
      // 0 to avoid dividing by zero.
      const double t = next.x() > last.x() ? (frame_right - last.x()) / (next.x() - last.x()) : 0;
      points << QPointF(frame_right, last.y() + t * (next.y() - last.y()));
      break;
    }
    points << next;
  }
  return points;
}

}  // namespace

// On the 300 keV axis x grows 20 units per keV, so bin 1 sits at x = 5 (0.25 keV) and bin 2 at x =
// 15 (0.75 keV). On a 100 keV axis both are stretched threefold.
double bin_x(int n, double axis_kev) { return (10.0 * n - 5) * (full_axis_kev / axis_kev); }
double energy_x(double kev, double axis_kev) { return kev * frame_right / axis_kev; }

void draw_curve(Chart& chart, const GraphCurve& curve, int rows, double divisor, double axis_kev, const QColor& colour,
                Qt::PenStyle style, bool origin_point) {
  const auto& counts = *curve.counts;
  if (origin_point) {
    // The origin point is drawn 1 pixel wide, and width 2 is left set for the curve and for any
    // later steps.
    chart.set_line_width(1);
    chart.point(0, 0, colour);
    chart.set_line_width(2);
  }
  chart.polyline(bin_points(rows, axis_kev, QPointF(0, 0), [&](int n) { return 1000 * counts[size_t(n)] / divisor; }),
                 colour, style);
}

void draw_marker(Chart& chart, const QPointF& centre, double radius, int shape, const QColor& colour) {
  // The pixel radius is converted separately for each axis, so the marker keeps its shape however
  // unequal the two scales are.
  const double across = radius * chart.units_per_pixel_x();
  const double up = -radius * chart.units_per_pixel_y();  // user units grow upward
  constexpr int shapes = 5;
  constexpr int circle_corners = 16;
  QPolygonF outline;
  auto corner = [&](double turns, double reach) {
    const double angle = 2 * std::numbers::pi * turns;
    outline << QPointF(centre.x() + reach * across * std::sin(angle), centre.y() + reach * up * std::cos(angle));
  };
  // Shapes are circle, square, upward triangle, diamond, downward triangle; a negative shape
  // leaves a negative remainder and takes the default.
  switch (shape % shapes) {
    case 0:
      for (int k = 0; k < circle_corners; ++k) corner(double(k) / circle_corners, 1.0);
      break;
    case 1:
      for (int k = 0; k < 4; ++k) corner(0.125 + 0.25 * k, 1.25);
      break;
    case 2:
      for (int k = 0; k < 3; ++k) corner(double(k) / 3, 1.3);
      break;
    case 3:
      for (int k = 0; k < 4; ++k) corner(0.25 * k, 1.3);
      break;
    default:
      for (int k = 0; k < 3; ++k) corner(0.5 + double(k) / 3, 1.3);
      break;
  }
  chart.filled_polygon(outline, colour);
}

double marker_radius(const ChartLook& look) { return 1.8 * look.curve_width + 0.5; }

void draw_band(Chart& chart, const GraphCurve& curve, int rows, double divisor, double axis_kev, const QColor& colour) {
  if (rows < 1) return;
  const auto& counts = *curve.counts;
  // The start point only anchors the cut at the right edge; it is removed below, so the band
  // begins at bin 1.
  const QPointF first(bin_x(1, axis_kev), 0);
  QPolygonF upper =
      bin_points(rows, axis_kev, first, [&](int n) { return 1000 * (counts[size_t(n)] + curve.sd(n)) / divisor; });
  QPolygonF lower = bin_points(rows, axis_kev, first,
                               [&](int n) { return 1000 * std::max(0.0, counts[size_t(n)] - curve.sd(n)) / divisor; });
  upper.removeFirst();
  lower.removeFirst();
  QPolygonF area = upper;
  // The lower edge is appended in reverse, closing the outline from right to left along it.
  for (auto point = lower.crbegin(); point != lower.crend(); ++point) area << *point;
  chart.filled_polygon(area, colour);
}

}  // namespace velmora
