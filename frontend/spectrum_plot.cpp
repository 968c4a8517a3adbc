#include "spectrum_plot.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "plot_masks.h"

namespace velmora {

namespace {

namespace common = drevik::common;

const QColor grid_grey(192, 192, 192);
const QColor curve_blue(0, 0, 255);
const QColor curve_green(0, 255, 0);
const QColor curve_red(255, 0, 0);
const QColor strip_white(255, 255, 255);
const QColor foreground(0, 0, 0);

// The plot frame in user units.
constexpr double frame_right = 6000;
constexpr double frame_top = 1000;

// A value far off the surface is drawn as if it were this high: the visible part of a
// line does not change, and the painter never meets coordinates it cannot hold.
constexpr double far_off = 1e6;

double tame(double y) { return std::clamp(y, -far_off, far_off); }

// A one-pixel red line object over the surface.
class CrossLine : public QWidget {
 public:
  CrossLine(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 0, 0)); }
};

QString depth_title(int depth_index) {
  return QString("depth = %1 cm").arg(common::kDepthsCm[size_t(depth_index - 1)]);
}

QString depth_label(int depth_option) {
  return depth_option == 0 ? QString("incident") : QString("%1 cm").arg(common::kDepthsCm[size_t(depth_option - 1)]);
}

// Line styles and colour families of a comparison: the first file and depth solid in the plain
// colours, every further one with a line style of its own and, every second one, in darker
// colours; ten entries differ in one or the other.
constexpr Qt::PenStyle comparison_styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                              Qt::DashDotDotLine};
constexpr int comparison_style_count = int(std::size(comparison_styles));
Qt::PenStyle style_of(int index) { return comparison_styles[index % comparison_style_count]; }
QColor family_colour(const QColor& colour, int index) {
  if (index % 2 == 0) return colour;
  if (colour == foreground) return QColor(96, 96, 96);
  return colour.darker(170);
}

// The band around a curve: its colour, light.
QColor band_colour(const QColor& colour) {
  QColor light = colour;
  light.setAlpha(80);
  return light;
}

// The x of a bin's middle on a chart whose right edge stands for axis_kev (10 n - 5 at 300 keV).
double bin_x(int n, double axis_kev) { return (10.0 * n - 5) * (full_axis_kev / axis_kev); }
double energy_x(double kev, double axis_kev) { return kev * frame_right / axis_kev; }

// `start`, then the points of the bins 1 ... rows, cut where they pass the frame's right edge.
template <typename Height>
QPolygonF bin_points(int rows, double axis_kev, QPointF start, Height&& height_at) {
  QPolygonF points{start};
  for (int n = 1; n <= rows; ++n) {
    const QPointF next(bin_x(n, axis_kev), tame(height_at(n)));
    if (next.x() > frame_right) {
      const QPointF last = points.back();
      const double t = next.x() > last.x() ? (frame_right - last.x()) / (next.x() - last.x()) : 0;
      points << QPointF(frame_right, last.y() + t * (next.y() - last.y()));
      break;
    }
    points << next;
  }
  return points;
}

// Draws one curve from the origin through the middles of the bins 1 ... rows.
template <typename Values>
void draw_curve(SpectrumPlot& plot, const Values& values, int rows, double normaliser, const QColor& colour,
                double axis_kev, int style_index) {
  const QColor drawn = family_colour(colour, style_index);
  plot.set_line_width(1);
  plot.point(0, 0, drawn);
  plot.set_line_width(2);
  plot.polyline(bin_points(rows, axis_kev, QPointF(0, 0), [&](int n) { return 1000 * values[n] / normaliser; }), drawn,
                style_of(style_index));
}

// The band of plus/minus one standard deviation around a curve, never below the zero line.
template <typename Values, typename Deviation>
void draw_band(SpectrumPlot& plot, const Values& values, Deviation&& sd_at, int rows, double normaliser,
               const QColor& colour, double axis_kev, int style_index) {
  if (rows < 1) return;
  const QPointF first(bin_x(1, axis_kev), 0);
  QPolygonF upper =
      bin_points(rows, axis_kev, first, [&](int n) { return 1000 * (values[n] + sd_at(n)) / normaliser; });
  QPolygonF lower =
      bin_points(rows, axis_kev, first, [&](int n) { return 1000 * std::max(0.0, values[n] - sd_at(n)) / normaliser; });
  upper.removeFirst();
  lower.removeFirst();
  QPolygonF area = upper;
  for (auto point = lower.crbegin(); point != lower.crend(); ++point) area << *point;
  plot.filled_polygon(area, band_colour(family_colour(colour, style_index)));
}

// Hides whatever a curve drew above the frame, then draws the frame again.
void clip_above_frame(SpectrumPlot& plot) {
  plot.filled_rectangle(0, frame_top, frame_right, SpectrumPlot::scale_top, strip_white);
  plot.rectangle(0, 0, frame_right, frame_top, foreground);
}

// Energy labels at most five steps apart, grid lines at half the label step, tick marks at a
// tenth of it: 100, 50 and 10 keV on the 300 keV axis.
double label_step_kev(double axis_kev) {
  for (const double step : {10.0, 20.0, 50.0}) {
    if (axis_kev / step <= 5 + 1e-9) return step;
  }
  return 100;
}

void draw_fresh_chart(SpectrumPlot& plot, double axis_kev) {
  plot.clear();
  const double label_step = label_step_kev(axis_kev);
  const double grid_step = label_step / 2;
  const double tick_step = grid_step / 5;
  constexpr double tolerance = 1e-9;
  plot.set_line_width(1);
  for (int k = 1; k * grid_step < axis_kev - tolerance; ++k) {
    const double x = energy_x(k * grid_step, axis_kev);
    plot.line(x, 0, x, frame_top, grid_grey);
  }
  for (int k = 1; k * tick_step < axis_kev - tolerance; ++k) {
    const double x = energy_x(k * tick_step, axis_kev);
    plot.line(x, 0, x, 20, grid_grey);
    plot.line(x, frame_top, x, 980, grid_grey);
  }
  for (int y = 100; y <= 900; y += 100) plot.line(0, y, frame_right, y, grid_grey);
  plot.set_line_width(2);
  plot.rectangle(0, 0, frame_right, frame_top, foreground);

  // An energy label starts 50 units a digit left of its grid line, the one at the right edge
  // 20 units more ("0" at -50, "100" at 1850, "300" at 5830 on the 300 keV axis).
  for (int k = 0; k * label_step <= axis_kev + tolerance; ++k) {
    const double kev = k * label_step;
    const QString text = QString::number(kev, 'f', 0);
    double x = energy_x(kev, axis_kev) - 50.0 * double(text.size());
    if (k > 0 && std::abs(kev - axis_kev) < tolerance) x -= 20;
    plot.set_text_y(-10);
    plot.print_line(text, x);
  }
  struct AxisText {
    double x, y;
    const char* text;
  };
  static const AxisText texts[] = {{3250, -50, "Photon energy  (keV)"},
                                   {-300, 1020, "1.0"},
                                   {-300, 520, "0.5"},
                                   {-300, 20, "0.0"},
                                   {-680, 850, "Relative"},
                                   {-680, 800, "Photon"},
                                   {-680, 750, "Fluence"},
                                   {-680, 700, " /0.5keV"}};
  for (const AxisText& text : texts) {
    plot.set_text_y(text.y);
    plot.print_line(text.text, text.x);
  }
  plot.chart().has_axes = true;
  plot.chart().axis_kev = axis_kev;
}

// The mark beside the vertical axis title, below " /0.5keV", once a graph was magnified.
void draw_magnification_mark(SpectrumPlot& plot) {
  const QString mark = magnification_mark(plot.chart().vertical_factors);
  if (mark.isEmpty()) return;
  plot.filled_rectangle(-698, 642, -2, 580, strip_white);
  plot.set_text_y(640);
  plot.print_line(mark, -680);
}

// With normalisation on: which line style stands for which file and depth, below the legend of
// the kinds and drawn like it, over the curves without hiding any. Entries only ever join at the
// end, so every draw writes the earlier lines again in their places. There is room for five
// lines above the frame's bottom.
void draw_comparison_legend(SpectrumPlot& plot) {
  const std::vector<ComparisonEntry>& entries = plot.chart().entries;
  const int lines = std::min(int(entries.size()), comparison_style_count);
  plot.set_line_width(2);
  for (int k = 0; k < lines; ++k) {
    const double y = 225 - 50.0 * k;
    const ComparisonEntry& entry = entries[size_t(k)];
    plot.polyline(QPolygonF{QPointF(3050, y), QPointF(3400, y)}, family_colour(foreground, entry.style_index),
                  style_of(entry.style_index));
    plot.set_text_y(y + 25);
    plot.print_line(entry.label, 3500);
  }
}

// The comparison entry of this draw: the same file and depth keep their style, anything new
// takes the next one.
int comparison_style(ChartState& chart, const GraphChoice& choice) {
  const QString key = choice.file_label + '\n' + QString::number(choice.depth_option);
  for (const ComparisonEntry& entry : chart.entries) {
    if (entry.key == key) return entry.style_index;
  }
  const int index = int(chart.entries.size());
  const QString label = choice.file_label.isEmpty() ? depth_label(choice.depth_option)
                                                    : choice.file_label + ", " + depth_label(choice.depth_option);
  chart.entries.push_back({key, label, index});
  return index;
}

QPointF item_pixel(const QPointF& user, const QSizeF& size) {
  return {(user.x() - SpectrumPlot::scale_left) * size.width() / SpectrumPlot::scale_width,
          (user.y() - SpectrumPlot::scale_top) * size.height() / SpectrumPlot::scale_height};
}

// One kept step onto a painter whose device is `size` pixels of the surface large.
void paint_item(QPainter& painter, const PlotItem& item, const QSizeF& size) {
  auto pen = [&item] { return QPen(item.colour, item.width, item.style, Qt::RoundCap, Qt::RoundJoin); };
  switch (item.kind) {
    case PlotItem::Kind::point:
      painter.setPen(pen());
      painter.drawPoint(item_pixel(item.points.value(0), size));
      return;
    case PlotItem::Kind::segment:
      painter.setPen(pen());
      painter.drawLine(item_pixel(item.points.value(0), size), item_pixel(item.points.value(1), size));
      return;
    case PlotItem::Kind::polyline:
    case PlotItem::Kind::polygon: {
      QPainterPath path;
      for (qsizetype i = 0; i < item.points.size(); ++i) {
        const QPointF at = item_pixel(item.points[i], size);
        if (i == 0) {
          path.moveTo(at);
        } else {
          path.lineTo(at);
        }
      }
      if (item.kind == PlotItem::Kind::polygon) {
        path.closeSubpath();
        painter.fillPath(path, item.colour);
      } else {
        painter.strokePath(path, pen());
      }
      return;
    }
    case PlotItem::Kind::fill:
      painter.fillRect(QRectF(item_pixel(item.points.value(0), size), item_pixel(item.points.value(1), size))
                           .normalized()
                           .toAlignedRect(),
                       item.colour);
      return;
    case PlotItem::Kind::text: {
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

double axis_for_tube_voltage(double tube_voltage_kv) {
  if (!(tube_voltage_kv > 0)) return full_axis_kev;
  return std::clamp(std::ceil(tube_voltage_kv / 10 - 1e-9) * 10, 10.0, full_axis_kev);
}

std::optional<double> tube_voltage_kv(const QStringList& header_lines) {
  for (const QString& line : header_lines) {
    if (!line.contains("Tube potential")) continue;
    const qsizetype equals = line.indexOf('=');
    if (equals < 0) return std::nullopt;
    const double kv = field_value(line.mid(equals + 1));
    return kv > 0 ? std::optional<double>(kv) : std::nullopt;
  }
  return std::nullopt;
}

QString magnification_mark(const std::vector<double>& vertical_factors) {
  QStringList marks;
  bool magnified = false;
  for (const double factor : vertical_factors) {
    if (!(factor > 0)) continue;
    if (factor != 1.0) magnified = true;
    const QString mark = "x" + QString::number(1.0 / factor, 'g', 3);
    if (!marks.contains(mark)) marks.append(mark);
  }
  return magnified ? marks.join('/') : QString();
}

SpectrumPlot::SpectrumPlot(QWidget* parent) : QFrame(parent) {
  setObjectName("Picture1");
  setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  setFont(QFont("Times New Roman", 18));
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  line1_ = new CrossLine("Line1", this);
  line2_ = new CrossLine("Line2", this);
}

QPointF SpectrumPlot::to_pixel(double x, double y) const { return item_pixel({x, y}, contentsRect().size()); }

QPointF SpectrumPlot::to_user(const QPointF& pixel) const {
  const QSize inner = contentsRect().size();
  if (inner.isEmpty()) return {scale_left, scale_top};
  return {scale_left + pixel.x() * scale_width / inner.width(), scale_top + pixel.y() * scale_height / inner.height()};
}

bool SpectrumPlot::ensure_image() {
  const QSize inner = contentsRect().size();
  if (inner.isEmpty()) return false;
  if (inner != image_.size()) {
    // The kept steps drawn afresh at the new size.
    image_ = QImage(inner, QImage::Format_RGB32);
    image_.fill(Qt::white);
    QPainter painter(&image_);
    for (const PlotItem& item : items_) paint_item(painter, item, image_.size());
  }
  return true;
}

void SpectrumPlot::add(PlotItem item) {
  if (!ensure_image()) return;
  {
    QPainter painter(&image_);
    paint_item(painter, item, image_.size());
  }
  items_.push_back(std::move(item));
  update();
}

void SpectrumPlot::replay(QPainter& painter, const QSizeF& target) const {
  const QSizeF size = image_.isNull() ? QSizeF(contentsRect().size()) : QSizeF(image_.size());
  if (size.isEmpty()) return;
  painter.save();
  painter.fillRect(QRectF(QPointF(0, 0), target), Qt::white);
  painter.scale(target.width() / size.width(), target.height() / size.height());
  for (const PlotItem& item : items_) paint_item(painter, item, size);
  painter.restore();
}

void SpectrumPlot::clear() {
  items_.clear();
  chart_ = ChartState();
  ensure_image();
  image_.fill(Qt::white);
  pen_x_ = 0;
  pen_y_ = 0;
  text_y_ = 0;
  update();
}

void SpectrumPlot::point(double x, double y, const QColor& colour) {
  pen_x_ = x;
  pen_y_ = tame(y);
  PlotItem item;
  item.kind = PlotItem::Kind::point;
  item.points = {QPointF(pen_x_, pen_y_)};
  item.colour = colour;
  item.width = line_width_;
  add(std::move(item));
}

void SpectrumPlot::line_to(double x, double y, const QColor& colour) {
  PlotItem item;
  item.kind = PlotItem::Kind::segment;
  item.points = {QPointF(pen_x_, pen_y_), QPointF(x, tame(y))};
  item.colour = colour;
  item.width = line_width_;
  pen_x_ = x;
  pen_y_ = tame(y);
  add(std::move(item));
}

void SpectrumPlot::line(double x1, double y1, double x2, double y2, const QColor& colour) {
  pen_x_ = x1;
  pen_y_ = tame(y1);
  line_to(x2, y2, colour);
}

void SpectrumPlot::rectangle(double x1, double y1, double x2, double y2, const QColor& colour) {
  line(x1, y1, x2, y1, colour);
  line_to(x2, y2, colour);
  line_to(x1, y2, colour);
  line_to(x1, y1, colour);
  pen_x_ = x2;
  pen_y_ = y2;
}

void SpectrumPlot::filled_rectangle(double x1, double y1, double x2, double y2, const QColor& colour) {
  PlotItem item;
  item.kind = PlotItem::Kind::fill;
  item.points = {QPointF(x1, tame(y1)), QPointF(x2, tame(y2))};
  item.colour = colour;
  pen_x_ = x2;
  pen_y_ = tame(y2);
  add(std::move(item));
}

void SpectrumPlot::polyline(const QPolygonF& points, const QColor& colour, Qt::PenStyle style) {
  if (points.isEmpty()) return;
  PlotItem item;
  item.kind = PlotItem::Kind::polyline;
  item.points.reserve(points.size());
  for (const QPointF& point : points) item.points << QPointF(point.x(), tame(point.y()));
  item.colour = colour;
  item.width = line_width_;
  item.style = style;
  pen_x_ = item.points.back().x();
  pen_y_ = item.points.back().y();
  add(std::move(item));
}

void SpectrumPlot::filled_polygon(const QPolygonF& points, const QColor& colour) {
  if (points.size() < 3) return;
  PlotItem item;
  item.kind = PlotItem::Kind::polygon;
  item.points.reserve(points.size());
  for (const QPointF& point : points) item.points << QPointF(point.x(), tame(point.y()));
  item.colour = colour;
  add(std::move(item));
}

QFont SpectrumPlot::surface_font() const {
  QFont surface = font();
  surface.setPixelSize(std::max(1, int(std::lround(surface.pointSizeF() * logicalDpiY() / 72.0))));
  return surface;
}

double SpectrumPlot::text_left() const {
  constexpr double margin_pixels = 4;
  const int width = contentsRect().width();
  return width <= 0 ? scale_left : scale_left + margin_pixels * scale_width / width;
}

void SpectrumPlot::print_line(const QString& text, double x) {
  if (!ensure_image()) return;
  const QFont surface = surface_font();
  const QFontMetricsF metrics(surface, &image_);
  PlotItem item;
  item.kind = PlotItem::Kind::text;
  item.points = {QPointF(x, text_y_)};
  item.colour = foreground;
  item.text = text;
  item.font = surface;
  add(std::move(item));
  text_y_ += metrics.height() * scale_height / image_.height();
}

void SpectrumPlot::show_crosshair(double x, double y) {
  const QPoint origin = contentsRect().topLeft();
  const QPointF bottom_left = to_pixel(0, 0);
  const QPointF top_right = to_pixel(frame_right, frame_top);
  const QPointF at = to_pixel(x, tame(y));
  const int column = int(std::floor(at.x()));
  const int row = int(std::floor(std::clamp(at.y(), -1.0e4, 1.0e4)));
  const int top = int(std::floor(top_right.y()));
  const int left = int(std::floor(bottom_left.x()));
  // Like everything drawn on the surface, the lines end at the inner edge of the border.
  const QRect inner = contentsRect();
  line2_->setGeometry(
      QRect(origin.x() + column, origin.y() + top, 1, int(std::floor(bottom_left.y())) - top + 1).intersected(inner));
  line1_->setGeometry(
      QRect(origin.x() + left, origin.y() + row, int(std::floor(top_right.x())) - left + 1, 1).intersected(inner));
  line1_->show();
  line2_->show();
}

void SpectrumPlot::hide_crosshair() {
  line1_->hide();
  line2_->hide();
}

void SpectrumPlot::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.drawImage(contentsRect().topLeft(), image_);
  painter.end();
  QFrame::paintEvent(event);
}

void SpectrumPlot::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  ensure_image();
}

void SpectrumPlot::mouseMoveEvent(QMouseEvent* event) {
  const QPointF user = to_user(event->position() - QPointF(contentsRect().topLeft()));
  emit mouse_moved(user.x(), user.y());
  QFrame::mouseMoveEvent(event);
}

void draw_graph(SpectrumPlot& plot, const LoadedResults& data, PlotSettings& settings, PlotWindowValues& values,
                const GraphChoice& choice) {
  const int rows = std::clamp(data.loaded_row_count, 0, max_loaded_rows);
  if (settings.plot_drawn == 0 || settings.normalize_on == 0) draw_fresh_chart(plot, choice.axis_kev);
  settings.plot_drawn = 1;
  ChartState& chart = plot.chart();
  // A surface cleared by a preview has no axes: its energy scale is the one asked for now.
  if (!chart.has_axes) chart.axis_kev = choice.axis_kev;
  const double axis_kev = chart.axis_kev;
  const int style = comparison_style(chart, choice);
  chart.vertical_factors.push_back(settings.vertical_factor);

  // The scale of a graph: its own maximum, or the largest total of the file with normalisation.
  auto normaliser_of = [&](auto&& value_at) {
    double normaliser = 0;
    for (int n = 1; n <= rows; ++n) normaliser = std::max(normaliser, value_at(n));
    if (settings.normalize_on == 1) normaliser = values.max_total_all_depths;
    return normaliser * settings.vertical_factor;
  };
  // One standard deviation of a count: from the companion file, else the square root of the count.
  auto deviation = [&](const auto& counts, const auto* deviations) {
    return [&counts, deviations](int n) {
      return deviations != nullptr ? std::abs((*deviations)[n]) : std::sqrt(std::max(0.0, counts[n]));
    };
  };

  if (choice.depth_option == 0) {
    values.legend_title = "Incident spectrum";
    settings.plot_normaliser = normaliser_of([&](int n) { return data.loaded_incident[n]; });
    // Nothing to scale against: no curve.
    if (settings.plot_normaliser != 0) {
      if (choice.bands) {
        draw_band(plot, data.loaded_incident,
                  deviation(data.loaded_incident, choice.sigma ? &choice.sigma->loaded_incident : nullptr), rows,
                  settings.plot_normaliser, curve_blue, axis_kev, style);
      }
      draw_curve(plot, data.loaded_incident, rows, settings.plot_normaliser, curve_blue, axis_kev, style);
    }
  }
  clip_above_frame(plot);

  if (choice.depth_option >= 1 && choice.depth_option <= common::kDepthCount) {
    values.plot_depth_index = choice.depth_option;
    values.legend_title = depth_title(choice.depth_option);
  }
  if (choice.depth_option != 0 && values.plot_depth_index >= 1 && values.plot_depth_index <= common::kDepthCount) {
    const int d = values.plot_depth_index;
    const auto& tally = data.loaded_tally[size_t(d)];
    settings.plot_normaliser = normaliser_of([&](int n) { return tally[3][n]; });
    const bool wanted[] = {choice.primary, choice.scatter, choice.total};
    const QColor colours[] = {curve_blue, curve_green, curve_red};
    if (settings.plot_normaliser != 0 && choice.bands) {
      for (int kind = 1; kind <= common::kTallyKindCount; ++kind) {
        if (!wanted[kind - 1]) continue;
        const auto* sds = choice.sigma ? &choice.sigma->loaded_tally[size_t(d)][size_t(kind)] : nullptr;
        draw_band(plot, tally[kind], deviation(tally[kind], sds), rows, settings.plot_normaliser, colours[kind - 1],
                  axis_kev, style);
      }
    }
    for (int kind = 1; kind <= common::kTallyKindCount; ++kind) {
      if (wanted[kind - 1] && settings.plot_normaliser != 0) {
        draw_curve(plot, tally[kind], rows, settings.plot_normaliser, colours[kind - 1], axis_kev, style);
      }
    }
    clip_above_frame(plot);

    plot.set_line_width(2);
    const char* const names[] = {"Primary photon", "Scattered photon", "Primary + Scatter"};
    for (int kind = 0; kind < 3; ++kind) {
      const double y = 375 - 50 * kind;
      plot.line(3050, y, 3400, y, colours[kind]);
      plot.set_text_y(y + 25);
      plot.print_line(names[kind], 3500);
    }
  }
  draw_magnification_mark(plot);

  // Condition lines of another file are not printed over those on the chart: the comparison
  // legend names the files instead.
  if (!chart.header_printed || chart.printed_header == values.header_lines) {
    plot.set_text_y(980);
    for (const QString& line : values.header_lines) plot.print_line(line, 3000);
    if (settings.normalize_on == 0) plot.print_line(values.legend_title, 3050);
    chart.header_printed = true;
    chart.printed_header = values.header_lines;
  }
  if (settings.normalize_on == 1) draw_comparison_legend(plot);
}

void print_preview(SpectrumPlot& plot, const QStringList& header_lines) {
  plot.clear();
  plot.set_text_y(frame_top);
  for (const QString& line : header_lines) plot.print_line(line);
}

QString normaliser_text(const PlotSettings& settings) {
  const double whole = std::floor(settings.plot_normaliser / settings.vertical_factor);
  if (!std::isfinite(whole) || whole == 0) return whole == 0 ? "0" : QString();
  return QString::number(whole, 'f', 0);
}

ReadOut read_out(double x, double y, const LoadedResults& data, const PlotSettings& settings,
                 const PlotWindowValues& values, bool incident_selected, double axis_kev) {
  ReadOut result;
  if (settings.plot_drawn == 0) return result;
  if (!(x >= 0 && x <= frame_right && y >= 0 && y <= frame_top)) {
    result.kind = ReadOut::Kind::outside;
    return result;
  }
  result.kind = ReadOut::Kind::inside;
  // The bin under the mouse; the frame's right edge belongs to the last bin. On a shorter energy
  // axis the position is first taken to the 300 keV scale (a factor of exactly 1 on that axis).
  const double full_scale_x = x * (axis_kev / full_axis_kev);
  const float bin_position = float(full_scale_x) / 10.0f;
  result.bin = std::min(int(bin_position) + 1, max_loaded_rows);
  const int d = values.plot_depth_index;
  const double value = incident_selected                      ? data.loaded_incident[result.bin]
                       : (d >= 1 && d <= common::kDepthCount) ? data.loaded_tally[d][3][result.bin]
                                                              : 0.0;
  result.energy_text = format_energy_mask(0.5 * result.bin);
  if (settings.plot_normaliser != 0) {
    result.has_value = true;
    result.height = 1000 * value / settings.plot_normaliser;
    result.value_text = format_relative_mask(result.height / 1000);
  }
  return result;
}

}  // namespace velmora
