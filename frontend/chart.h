// A chart: the drawing steps it is made of, kept in user units so that it can be painted at
// any resolution, on any device (the screen's kept image, PNG, SVG, PDF), and what it shows
// beyond its pixels. No widget: a chart is drawn and painted without a window.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QPointF>
#include <QPolygonF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "drevik_common.h"

class QPainter;

namespace velmora {

// The translation context of every text drawn on a chart.
struct ChartText {
  Q_DECLARE_TR_FUNCTIONS(ChartText)
};

// The full energy axis: the top of the energy grid (300 keV).
inline constexpr double full_axis_kev = drevik::common::kEnergyGridTopKev;

// A value far off the surface is drawn as if it were this high: the visible part of a line
// does not change, and the painter never meets coordinates it cannot hold.
inline constexpr double far_off = 1e6;
inline double tame(double y) { return std::clamp(y, -far_off, far_off); }

// One line of the comparison legend: a file and a depth, and the line style of its curves.
struct ComparisonEntry {
  QString key;
  QString label;
  int style_index = 0;
};

// What is drawn on a chart, kept so that the chart can be drawn again (chart_content.h).
struct ChartContent;

// What a chart shows beyond its pixels; gone with the drawing when it is cleared.
struct ChartState {
  double axis_kev = full_axis_kev;        // the energy at the frame's right edge
  std::vector<ComparisonEntry> entries;   // every file and depth drawn on the chart
  std::shared_ptr<ChartContent> content;  // what was drawn; null for a preview or an empty chart
};

// One drawing step in user units.
struct ChartItem {
  enum class Kind { point, segment, polyline, polygon, fill, text };
  // What a step shows: the frame (grid, axes, their labels and titles, the clipping strip), the
  // data (curves and their bands), the condition lines, or the legend. Lets a test or a tool
  // paint the data alone, or find the text boxes around it.
  enum class Role { frame, data, header, legend };
  Kind kind = Kind::segment;
  QPolygonF points;  // user units
  QColor colour;
  double width = 1;  // pixels of the surface
  Qt::PenStyle style = Qt::SolidLine;
  QString text;
  QFont font;        // pixel-sized for the surface
  double angle = 0;  // a text turned this many degrees anticlockwise about its top-left corner
  Role role = Role::frame;
};

// Which user coordinates the surface's edges stand for: x runs from `left` at the left edge
// over `width` units, y from `top` at the top edge over `height` units (negative: y grows
// upward).
struct ChartView {
  double left = -700;
  double top = 1020;
  double width = 6800;
  double height = -1150;
};

// The drawing of a chart on a surface of a given size in pixels, with a user coordinate system
// (the view; by default x from -700 to 6100 and y from 1020 down to -130, the screen's layout).
// Line widths and the font are in pixels of the surface; a chart without a surface draws
// nothing.
class Chart {
 public:
  // The surface the drawing is made for, and its text font (pixel-sized). Kept steps stay.
  void set_surface(const QSize& size, const QFont& font);
  QSize surface_size() const { return surface_; }
  const QFont& font() const { return font_; }
  // The surface's pixels to the inch: how large a vector figure of it is (96 unless told).
  void set_dots_per_inch(double dpi) { dots_per_inch_ = dpi; }
  double dots_per_inch() const { return dots_per_inch_; }

  // The user coordinates of the surface's edges; set before drawing (kept steps keep their units).
  void set_view(const ChartView& view);
  const ChartView& view() const { return view_; }

  const std::vector<ChartItem>& items() const { return items_; }
  // Changes with every step kept and every clearing, so that a kept picture knows when it is old.
  std::uint64_t revision() const { return revision_; }
  ChartState& state() { return state_; }
  const ChartState& state() const { return state_; }

  QPointF to_pixel(double x, double y) const;  // on the surface
  QPointF to_user(const QPointF& pixel) const;

  // User units per pixel of the surface, across (positive) and down (negative when y grows upward).
  double units_per_pixel_x() const;
  double units_per_pixel_y() const;
  // The size in pixels of the surface a text takes in a font (measured as on the raster surface).
  static QSizeF text_size(const QString& text, const QFont& font);

  // Drawing, in user units; line widths are in pixels. Every step takes the role last set.
  void clear();
  void set_role(ChartItem::Role role) { role_ = role; }
  void set_line_width(double pixels) { line_width_ = pixels; }
  void point(double x, double y, const QColor& colour);  // also moves the pen there
  void line_to(double x, double y, const QColor& colour);
  void line(double x1, double y1, double x2, double y2, const QColor& colour);
  void rectangle(double x1, double y1, double x2, double y2, const QColor& colour);
  void filled_rectangle(double x1, double y1, double x2, double y2, const QColor& colour);
  // A connected line through the points, at the current line width; the pen ends at the last.
  void polyline(const QPolygonF& points, const QColor& colour, Qt::PenStyle style = Qt::SolidLine);
  // A filled area without outline (the colour may be translucent).
  void filled_polygon(const QPolygonF& points, const QColor& colour);
  void set_text_y(double y) { text_y_ = y; }
  void print_line(const QString& text, double x);  // then moves one line down
  void print_line(const QString& text) { print_line(text, text_left()); }
  double text_left() const;
  // A text in its own font and colour with its top-left corner at (x, y), turned `angle` degrees
  // anticlockwise about that corner.
  void text(double x, double y, const QString& text, const QFont& font, const QColor& colour, double angle = 0);

 private:
  void add(ChartItem item);

  QSize surface_;
  QFont font_;
  double line_height_ = 0;  // pixels of the surface
  std::vector<ChartItem> items_;
  std::uint64_t revision_ = 0;
  ChartState state_;
  ChartView view_;
  double dots_per_inch_ = 96;
  ChartItem::Role role_ = ChartItem::Role::frame;
  double line_width_ = 1;
  double pen_x_ = 0;
  double pen_y_ = 0;
  double text_y_ = 0;
};

// The text font of a chart on a surface of the given logical resolution: Times New Roman at
// 18 points, as pixels.
QFont chart_font(double logical_dpi);

// Paints the chart onto a painter whose device is `target` large (any resolution, raster or
// vector): white, then every step (or those `keep` accepts), scaled from the chart's surface to
// the target.
void paint_chart(QPainter& painter, const Chart& chart, const QSizeF& target,
                 const std::function<bool(const ChartItem&)>& keep = {});

// The box in pixels of the surface that a text step covers.
QRectF text_box(const Chart& chart, const ChartItem& item);

}  // namespace velmora
