#include "chart.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

const QColor foreground(0, 0, 0);

QPointF item_pixel(const QPointF& user, const QSizeF& size) {
  return {(user.x() - Chart::scale_left) * size.width() / Chart::scale_width,
          (user.y() - Chart::scale_top) * size.height() / Chart::scale_height};
}

// One kept step onto a painter whose device is `size` pixels of the surface large.
void paint_item(QPainter& painter, const ChartItem& item, const QSizeF& size) {
  auto pen = [&item] { return QPen(item.colour, item.width, item.style, Qt::RoundCap, Qt::RoundJoin); };
  switch (item.kind) {
    case ChartItem::Kind::point:
      painter.setPen(pen());
      painter.drawPoint(item_pixel(item.points.value(0), size));
      return;
    case ChartItem::Kind::segment:
      painter.setPen(pen());
      painter.drawLine(item_pixel(item.points.value(0), size), item_pixel(item.points.value(1), size));
      return;
    case ChartItem::Kind::polyline:
    case ChartItem::Kind::polygon: {
      QPainterPath path;
      for (qsizetype i = 0; i < item.points.size(); ++i) {
        const QPointF at = item_pixel(item.points[i], size);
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
      painter.fillRect(QRectF(item_pixel(item.points.value(0), size), item_pixel(item.points.value(1), size))
                           .normalized()
                           .toAlignedRect(),
                       item.colour);
      return;
    case ChartItem::Kind::text: {
      painter.setFont(item.font);
      painter.setPen(item.colour);
      const QFontMetricsF metrics(item.font, painter.device());
      const QPointF top_left = item_pixel(item.points.value(0), size);
      painter.drawText(QPointF(top_left.x(), top_left.y() + metrics.ascent()), item.text);
      return;
    }
  }
}

}  // namespace

void Chart::set_surface(const QSize& size, const QFont& font) {
  surface_ = size;
  font_ = font;
  // The line height on a raster surface, where the chart is drawn first.
  const QImage raster(1, 1, QImage::Format_RGB32);
  line_height_ = QFontMetricsF(font_, &raster).height();
  ++revision_;
}

QPointF Chart::to_pixel(double x, double y) const { return item_pixel({x, y}, surface_); }

QPointF Chart::to_user(const QPointF& pixel) const {
  if (surface_.isEmpty()) return {scale_left, scale_top};
  return {scale_left + pixel.x() * scale_width / surface_.width(),
          scale_top + pixel.y() * scale_height / surface_.height()};
}

void Chart::add(ChartItem item) {
  if (surface_.isEmpty()) return;
  items_.push_back(std::move(item));
  ++revision_;
}

void Chart::clear() {
  items_.clear();
  state_ = ChartState();
  pen_x_ = 0;
  pen_y_ = 0;
  text_y_ = 0;
  ++revision_;
}

void Chart::point(double x, double y, const QColor& colour) {
  pen_x_ = x;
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
  return surface_.width() <= 0 ? scale_left : scale_left + margin_pixels * scale_width / surface_.width();
}

void Chart::print_line(const QString& text, double x) {
  if (surface_.isEmpty()) return;
  ChartItem item;
  item.kind = ChartItem::Kind::text;
  item.points = {QPointF(x, text_y_)};
  item.colour = foreground;
  item.text = text;
  item.font = font_;
  add(std::move(item));
  text_y_ += line_height_ * scale_height / surface_.height();
}

QFont chart_font(double logical_dpi) {
  constexpr double points = 18;
  QFont font(QStringLiteral("Times New Roman"));
  font.setPixelSize(std::max(1, int(std::lround(points * logical_dpi / 72.0))));
  return font;
}

void paint_chart(QPainter& painter, const Chart& chart, const QSizeF& target) {
  const QSizeF size(chart.surface_size());
  if (size.isEmpty()) return;
  painter.save();
  painter.fillRect(QRectF(QPointF(0, 0), target), Qt::white);
  painter.scale(target.width() / size.width(), target.height() / size.height());
  for (const ChartItem& item : chart.items()) paint_item(painter, item, size);
  painter.restore();
}

}  // namespace velmora
