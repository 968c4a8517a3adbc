/*
 * Records drawing calls as ChartItems in user coordinates and replays them onto any painter. The
 * view maps user units to surface pixels: x from view.left over view.width, y from view.top down
 * over view.height. Drawing calls read and leave a pen position, pass y through tame, and stamp
 * the current role; calls made before a surface is set are dropped. paint_chart scales the surface
 * to the target, optionally filtering items, and text_box gives a text item's pixel bounds from
 * the same raster metrics used in layout.
 */
#include "chart.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

const QColor foreground(0, 0, 0);

// Example: view left 0, width 100, surface 500 px wide: user x 20 maps to 20 × 500 / 100 = 100 px.
QPointF item_pixel(const QPointF& user, const QSizeF& size, const ChartView& view) {
  return {(user.x() - view.left) * size.width() / view.width, (user.y() - view.top) * size.height() / view.height};
}

// The font metrics on a raster surface, where a chart is laid out.
QFontMetricsF raster_metrics(const QFont& font) {
  // One 1×1 image made on first use, so every layout measures text against the same raster device
  // whichever painter draws later.
  static const QImage raster(1, 1, QImage::Format_RGB32);
  return QFontMetricsF(font, &raster);
}

// One kept step onto a painter whose device is `size` pixels of the surface large.
void paint_item(QPainter& painter, const ChartItem& item, const QSizeF& size, const ChartView& view) {
  auto pen = [&item] { return QPen(item.colour, item.width, item.style, Qt::RoundCap, Qt::RoundJoin); };
  auto pixel = [&](const QPointF& user) { return item_pixel(user, size, view); };
  switch (item.kind) {
    case ChartItem::Kind::point:
      painter.setPen(pen());
      // value() gives a default point for a missing index, so an item with too few points draws at
      // user (0, 0) instead of reading past the list.
      painter.drawPoint(pixel(item.points.value(0)));
      return;
    case ChartItem::Kind::segment:
      painter.setPen(pen());
      painter.drawLine(pixel(item.points.value(0)), pixel(item.points.value(1)));
      return;
    case ChartItem::Kind::polyline:
    case ChartItem::Kind::polygon: {
      QPainterPath path;
      for (qsizetype i = 0; i < item.points.size(); ++i) {
        const QPointF at = pixel(item.points[i]);
        if (i == 0) {
          path.moveTo(at);
        } else {
          path.lineTo(at);
        }
      }
      if (item.kind == ChartItem::Kind::polygon) {
        path.closeSubpath();
        painter.fillPath(path, item.colour);
      } else {
        painter.strokePath(path, pen());
      }
      return;
    }
    case ChartItem::Kind::fill:
      // The corners may come in any order; normalized orders them and toAlignedRect snaps to whole
      // pixels.
      painter.fillRect(QRectF(pixel(item.points.value(0)), pixel(item.points.value(1))).normalized().toAlignedRect(),
                       item.colour);
      return;
    case ChartItem::Kind::text: {
      painter.setFont(item.font);
      painter.setPen(item.colour);
      const QFontMetricsF metrics(item.font, painter.device());
      const QPointF top_left = pixel(item.points.value(0));
      // The stored point is the text's top-left, so the baseline is moved down by the ascent.
      if (item.angle == 0) {
        painter.drawText(QPointF(top_left.x(), top_left.y() + metrics.ascent()), item.text);
        return;
      }
      painter.save();
      painter.translate(top_left);
      // The painter's y grows downward, so turning by the negative angle makes positive angles
      // counter-clockwise on screen, about the top-left corner.
      painter.rotate(-item.angle);
      painter.drawText(QPointF(0, metrics.ascent()), item.text);
      painter.restore();
      return;
    }
  }
}

}  // namespace

void Chart::set_surface(const QSize& size, const QFont& font) {
  surface_ = size;
  font_ = font;
  // The line height on a raster surface, where the chart is drawn first.
  line_height_ = raster_metrics(font_).height();
  ++revision_;
}

void Chart::set_view(const ChartView& view) {
  view_ = view;
  ++revision_;
}

QPointF Chart::to_pixel(double x, double y) const { return item_pixel({x, y}, surface_, view_); }

QPointF Chart::to_user(const QPointF& pixel) const {
  // With no surface every pixel maps to the view's top-left corner instead of dividing by zero.
  if (surface_.isEmpty()) return {view_.left, view_.top};
  return {view_.left + pixel.x() * view_.width / surface_.width(),
          view_.top + pixel.y() * view_.height / surface_.height()};
}

double Chart::units_per_pixel_x() const { return surface_.width() > 0 ? view_.width / surface_.width() : 0; }
double Chart::units_per_pixel_y() const { return surface_.height() > 0 ? view_.height / surface_.height() : 0; }

QSizeF Chart::text_size(const QString& text, const QFont& font) {
  const QFontMetricsF metrics = raster_metrics(font);
  return {metrics.horizontalAdvance(text), metrics.height()};
}

void Chart::add(ChartItem item) {
  // Drawing before set_surface is lost rather than laid out against a zero size.
  if (surface_.isEmpty()) return;
  item.role = role_;
  items_.push_back(std::move(item));
  ++revision_;
}

void Chart::clear() {
  items_.clear();
  // Clearing resets the pen, text cursor, role and state, but keeps the surface, view and font.
  state_ = ChartState();
  role_ = ChartItem::Role::frame;
  pen_x_ = 0;
  pen_y_ = 0;
  text_y_ = 0;
  ++revision_;
}

void Chart::point(double x, double y, const QColor& colour) {
  pen_x_ = x;
  // The pen keeps the tamed y, which the next line_to starts from.
  pen_y_ = tame(y);
  ChartItem item;
  item.kind = ChartItem::Kind::point;
  item.points = {QPointF(pen_x_, pen_y_)};
  item.colour = colour;
  item.width = line_width_;
  add(std::move(item));
}

void Chart::line_to(double x, double y, const QColor& colour) {
  ChartItem item;
  item.kind = ChartItem::Kind::segment;
  item.points = {QPointF(pen_x_, pen_y_), QPointF(x, tame(y))};
  item.colour = colour;
  item.width = line_width_;
  pen_x_ = x;
  pen_y_ = tame(y);
  add(std::move(item));
}

void Chart::line(double x1, double y1, double x2, double y2, const QColor& colour) {
  pen_x_ = x1;
  pen_y_ = tame(y1);
  line_to(x2, y2, colour);
}

void Chart::rectangle(double x1, double y1, double x2, double y2, const QColor& colour) {
  line(x1, y1, x2, y1, colour);
  line_to(x2, y2, colour);
  line_to(x1, y2, colour);
  line_to(x1, y1, colour);
  pen_x_ = x2;
  pen_y_ = y2;
}

void Chart::filled_rectangle(double x1, double y1, double x2, double y2, const QColor& colour) {
  ChartItem item;
  item.kind = ChartItem::Kind::fill;
  item.points = {QPointF(x1, tame(y1)), QPointF(x2, tame(y2))};
  item.colour = colour;
  pen_x_ = x2;
  pen_y_ = tame(y2);
  add(std::move(item));
}

void Chart::polyline(const QPolygonF& points, const QColor& colour, Qt::PenStyle style) {
  if (points.isEmpty()) return;
  ChartItem item;
  item.kind = ChartItem::Kind::polyline;
  item.points.reserve(points.size());
  for (const QPointF& point : points) item.points << QPointF(point.x(), tame(point.y()));
  item.colour = colour;
  item.width = line_width_;
  item.style = style;
  pen_x_ = item.points.back().x();
  pen_y_ = item.points.back().y();
  add(std::move(item));
}

void Chart::filled_polygon(const QPolygonF& points, const QColor& colour) {
  // Fewer than three points make no area and are skipped; unlike polyline, the pen does not move.
  if (points.size() < 3) return;
  ChartItem item;
  item.kind = ChartItem::Kind::polygon;
  item.points.reserve(points.size());
  for (const QPointF& point : points) item.points << QPointF(point.x(), tame(point.y()));
  item.colour = colour;
  add(std::move(item));
}

double Chart::text_left() const {
  constexpr double margin_pixels = 4;
  // Four pixels in user units: a view 100 units wide on 500 px gives left + 4 × 100 / 500 = left +
  // 0.8.
  return surface_.width() <= 0 ? view_.left : view_.left + margin_pixels * view_.width / surface_.width();
}

void Chart::print_line(const QString& text, double x) {
  if (surface_.isEmpty()) return;
  this->text(x, text_y_, text, font_, foreground);
  // Moves the text cursor down one raster line height in user units, so successive calls stack
  // lines from text_y_, which clear resets to 0.
  text_y_ += line_height_ * view_.height / surface_.height();
}

void Chart::text(double x, double y, const QString& text, const QFont& font, const QColor& colour, double angle) {
  ChartItem item;
  item.kind = ChartItem::Kind::text;
  item.points = {QPointF(x, y)};
  item.colour = colour;
  item.text = text;
  item.font = font;
  item.angle = angle;
  add(std::move(item));
}

QFont chart_font(double logical_dpi) {
  constexpr double points = 18;
  QFont font(QStringLiteral("Times New Roman"));
  // Points to pixels at 72 points per inch: at 96 dpi, 18 × 96 / 72 = 24 px; never below 1 px.
  font.setPixelSize(std::max(1, int(std::lround(points * logical_dpi / 72.0))));
  return font;
}

void paint_chart(QPainter& painter, const Chart& chart, const QSizeF& target,
                 const std::function<bool(const ChartItem&)>& keep) {
  const QSizeF size(chart.surface_size());
  if (size.isEmpty()) return;
  painter.save();
  painter.fillRect(QRectF(QPointF(0, 0), target), Qt::white);
  // Items are laid out in surface pixels; the scale stretches them onto the target, separately in
  // x and y.
  painter.scale(target.width() / size.width(), target.height() / size.height());
  for (const ChartItem& item : chart.items()) {
    // An empty keep draws every item.
    if (!keep || keep(item)) paint_item(painter, item, size, chart.view());
  }
  painter.restore();
}

QRectF text_box(const Chart& chart, const ChartItem& item) {
  if (item.kind != ChartItem::Kind::text) return {};
  const QPointF top_left = chart.to_pixel(item.points.value(0).x(), item.points.value(0).y());
  // Sized with the raster metrics used in layout, not the painter's, so it matches the chart as
  // laid out.
  const QRectF box(QPointF(0, 0), Chart::text_size(item.text, item.font));
  QTransform turn;
  turn.translate(top_left.x(), top_left.y());
  turn.rotate(-item.angle);
  return turn.mapRect(box);
}

}  // namespace velmora
