/*
 * Turns a counter table into charts and text along one chosen axis. counter_series groups the rows
 * that share a place across that axis into series, orders each by position and can scale it to
 * percent of its largest value. draw_counter_chart sizes the axes and margins from those series,
 * places the panel rows, then draws the grid, data, frame and panel. counter_figure prepares the
 * surface for screen or publication before drawing. counter_numbers_text writes the same series as
 * CSV lines. counter_axis_key and counter_axis_from_key map axes to keys and back.
 */
#include "counter_chart.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "chart_content.h"
#include "chart_curves.h"
#include "chart_panel.h"
#include "figure_export.h"

namespace velmora {

namespace {

// Gives the free functions of this file a context for tr(), so their texts can be translated.
struct CounterText {
  Q_DECLARE_TR_FUNCTIONS(CounterText)
};

// Positions closer than this are the same place (the summary writes them as given).
constexpr double same_place_cm = 1e-6;
// The frame's proportions in a figure whose height follows it, and its least share of a fixed surface.
constexpr double frame_aspect = 0.7;
// With a fixed surface, if the panel's lines would leave the frame less than this share of the
// height, the panel's last lines are dropped (see draw_counter_chart).
constexpr double least_frame_share = 0.45;

// The series' colours on the screen.
const QColor screen_series_colours[] = {QColor(0, 0, 255),   QColor(255, 0, 0),   QColor(0, 150, 0),
                                        QColor(160, 0, 160), QColor(0, 150, 160), QColor(230, 120, 0)};

// Snaps to a 1e-6 cm grid so nearly equal places become one map key: 1.0000004 gives 1.0, while
// 1.0000006 gives 1.000001.
double rounded(double value) { return std::round(value / same_place_cm) * same_place_cm; }

// Six significant digits, so the snapped places print without float noise.
QString place_text(double value) { return QString::number(value, 'g', 6); }

// A counter's position along the axis, and the place across it that its series shares.
double position_along(const CounterRow& row, CounterAxis axis) {
  // For off_axis the position is the radial distance: x = 3, y = 4 gives 5.
  switch (axis) {
    case CounterAxis::depth:
      return row.depth_cm;
    case CounterAxis::x:
      return row.x_cm;
    case CounterAxis::y:
      return row.y_cm;
    case CounterAxis::off_axis:
      return std::hypot(row.x_cm, row.y_cm);
  }
  // Reached only for a value outside the four enumerators.
  return 0;
}
// The key of a counter's series, built from its rounded coordinates other than the axis one. For
// off_axis only depth counts and the second part is always 0, so every counter at one depth shares
// a series whatever its direction.
std::pair<double, double> place_across(const CounterRow& row, CounterAxis axis) {
  switch (axis) {
    case CounterAxis::depth:
      return {rounded(row.x_cm), rounded(row.y_cm)};
    case CounterAxis::x:
      return {rounded(row.depth_cm), rounded(row.y_cm)};
    case CounterAxis::y:
      return {rounded(row.depth_cm), rounded(row.x_cm)};
    case CounterAxis::off_axis:
      return {rounded(row.depth_cm), 0.0};
  }
  return {};
}
QString series_label(std::pair<double, double> across, CounterAxis axis) {
  const auto [first, second] = across;
  switch (axis) {
    case CounterAxis::depth:
      // The depth series through x = 0, y = 0 gets its own wording.
      if (first == 0 && second == 0) return CounterText::tr("on the axis");
      return CounterText::tr("x = %1 cm, y = %2 cm").arg(place_text(first), place_text(second));
    case CounterAxis::x:
      // A y of 0 is left out of the label, leaving only the depth.
      return second == 0 ? CounterText::tr("depth %1 cm").arg(place_text(first))
                         : CounterText::tr("depth %1 cm, y = %2 cm").arg(place_text(first), place_text(second));
    case CounterAxis::y:
      return second == 0 ? CounterText::tr("depth %1 cm").arg(place_text(first))
                         : CounterText::tr("depth %1 cm, x = %2 cm").arg(place_text(first), place_text(second));
    case CounterAxis::off_axis:
      return CounterText::tr("depth %1 cm").arg(place_text(first));
  }
  return QString();
}

// On screen the six colours cycle by index, so a seventh series reuses the first colour. Other
// styles take their pen from entry_sample_pen with the index and count.
CurvePen series_pen(FigureStyle style, int index, int count) {
  if (style == FigureStyle::screen) {
    return {screen_series_colours[size_t(index) % std::size(screen_series_colours)], Qt::SolidLine};
  }
  return entry_sample_pen(style, index, count);
}

// An axis over [low, high] at round steps: the ticks, and the range they span. A value axis may
// end at a tick up to `overshoot` of a step below its highest value (a bar's tip just above 100 %
// leaves the axis at 100 %, not at the next step).
struct AxisScale {
  double low = 0;
  double high = 1;
  double step = 0.2;
  QStringList labels;
};
// Low is floored to a multiple of the step, with a 1e-9 tolerance so a value already on a tick
// keeps it. Overshoot is measured in steps: with a step of 20, a high of 100.3 gives 5.015 − 0.02,
// ceiled to 5, so the axis ends at 100. A high of 101 gives 5.03, ceiled to 6, so it ends at 120.
// A range that is empty or inverted is widened to one unit.
AxisScale axis_scale(double low, double high, bool from_zero, double overshoot = 1e-9) {
  if (from_zero) low = std::min(0.0, low);
  if (!(high > low)) high = low + 1;
  AxisScale scale;
  scale.step = round_step(high - low);
  scale.low = std::floor(low / scale.step + 1e-9) * scale.step;
  scale.high = std::ceil(high / scale.step - overshoot) * scale.step;
  // One label per tick, both ends included. The 1e-9-step slack keeps the top tick when the sums
  // round just past high.
  for (int k = 0; scale.low + k * scale.step <= scale.high + 1e-9 * scale.step; ++k) {
    scale.labels << tick_text(scale.low + k * scale.step, scale.step);
  }
  return scale;
}

// The legend row exists only when there are series; its pieces use the same pen and marker index
// as the drawn data. A note row and a header row with the file name and the conditions summary
// always follow.
std::vector<PanelRow> panel_rows(const CounterTable& table, const CounterChoice& choice,
                                 const std::vector<CounterSeries>& series, const ChartLook& look) {
  std::vector<PanelRow> rows;
  PanelRow legend;
  for (size_t i = 0; i < series.size(); ++i) {
    PanelPiece piece;
    piece.sample = PanelPiece::Sample::line;
    piece.pen = series_pen(look.style, int(i), int(series.size()));
    piece.marker = int(i);
    // %n picks the plural form from the series' number of points.
    piece.text = CounterText::tr("%1 (%n counters)", "", int(series[i].points.size())).arg(series[i].label);
    legend.push_back(piece);
  }
  if (!legend.empty()) rows.push_back(legend);
  QString note =
      series.empty()
          ? CounterText::tr("No two counters of %1 lie in a line along this axis: nothing to draw").arg(table.file_name)
          : CounterText::tr("Bars: ±1 standard uncertainty");
  if (choice.percent && !series.empty()) {
    note += CounterText::tr("; each series divided by its largest value (whose own uncertainty is not carried over)");
  }
  // A note row with no sample and marker −1, drawn in the legend role.
  rows.push_back({PanelPiece{PanelPiece::Sample::none, {}, {}, -1, note, ChartItem::Role::legend}});
  PanelPiece source;
  source.role = ChartItem::Role::header;
  source.text = table.file_name;
  if (!table.condition_lines.isEmpty()) source.text += ": " + conditions_summary(table.condition_lines);
  rows.push_back({source});
  return rows;
}

}  // namespace

QString counter_axis_key(CounterAxis axis) {
  switch (axis) {
    case CounterAxis::depth:
      return "depth";
    case CounterAxis::x:
      return "x";
    case CounterAxis::y:
      return "y";
    case CounterAxis::off_axis:
      return "off-axis";
  }
  return QString();
}

// Tries each axis against counter_axis_key, so the two stay in step. An unknown key gives nullopt.
std::optional<CounterAxis> counter_axis_from_key(const QString& key) {
  for (const CounterAxis axis : {CounterAxis::depth, CounterAxis::x, CounterAxis::y, CounterAxis::off_axis}) {
    if (key == counter_axis_key(axis)) return axis;
  }
  return std::nullopt;
}

QString counter_axis_title(CounterAxis axis) {
  switch (axis) {
    case CounterAxis::depth:
      return CounterText::tr("Depth (cm)");
    case CounterAxis::x:
      return CounterText::tr("x (cm)");
    case CounterAxis::y:
      return CounterText::tr("y (cm)");
    case CounterAxis::off_axis:
      return CounterText::tr("Distance from the beam axis (cm)");
  }
  return QString();
}

// Known quantity columns get a translated name and unit. An unknown one keeps its raw name and no
// unit. In percent mode the unit is replaced by "% of the largest".
QString quantity_label(const QString& quantity, bool percent) {
  struct Named {
    const char* quantity;
    const char* name;
    const char* unit;
  };
  static const Named names[] = {{"primary", "Primary flights", ""},
                                {"scatter", "Scattered flights", ""},
                                {"total", "Flights, primary + scatter", ""},
                                {"scatter_to_primary", "Scatter-to-primary ratio", ""},
                                {"mean_kev_primary", "Mean energy, primary", "keV"},
                                {"mean_kev_scatter", "Mean energy, scatter", "keV"},
                                {"mean_kev_total", "Mean energy", "keV"},
                                {"air_kerma_primary_ugy", "Air kerma, primary", "\u00b5Gy"},
                                {"air_kerma_scatter_ugy", "Air kerma, scatter", "\u00b5Gy"},
                                {"air_kerma_total_ugy", "Air kerma", "\u00b5Gy"},
                                {"dose_primary_ugy", "Absorbed dose, primary", "\u00b5Gy"},
                                {"dose_scatter_ugy", "Absorbed dose, scatter", "\u00b5Gy"},
                                {"dose_total_ugy", "Absorbed dose", "\u00b5Gy"},
                                {"kerma_scatter_to_primary", "Air kerma scatter-to-primary ratio", ""}};
  QString name = quantity;
  QString unit;
  for (const Named& named : names) {
    if (quantity == QLatin1String(named.quantity)) {
      name = CounterText::tr(named.name);
      // Read as UTF-8 so the micro sign in the units comes out whole.
      unit = QString::fromUtf8(named.unit);
    }
  }
  if (percent) return CounterText::tr("%1 (% of the largest)").arg(name);
  return unit.isEmpty() ? name : QString("%1 (%2)").arg(name, unit);
}

// Gives an empty list when the table has no such quantity. Rows without a value are skipped, and a
// missing standard deviation counts as 0.
std::vector<CounterSeries> counter_series(const CounterTable& table, const CounterChoice& choice) {
  const int quantity = table.quantity_index(choice.quantity);
  if (quantity < 0) return {};
  std::map<std::pair<double, double>, CounterSeries> groups;  // in the order of their places across the axis
  for (const CounterRow& row : table.rows) {
    const Measured& measured = row.values[size_t(quantity)];
    if (!measured.value) continue;
    const std::pair<double, double> across = place_across(row, choice.axis);
    // operator[] creates a series on its first counter, which also sets its label once.
    CounterSeries& series = groups[across];
    if (series.label.isEmpty()) series.label = series_label(across, choice.axis);
    series.points.push_back({position_along(row, choice.axis), *measured.value, measured.sd.value_or(0.0), row.name});
  }
  std::vector<CounterSeries> series;
  for (auto& [across, group] : groups) {
    // A lone counter makes no line, so groups of fewer than two points are dropped.
    if (group.points.size() < 2) continue;
    // Stable, so counters at the same position keep their table order.
    std::stable_sort(group.points.begin(), group.points.end(),
                     [](const CounterPoint& a, const CounterPoint& b) { return a.position_cm < b.position_cm; });
    if (choice.percent) {
      double largest = 0;
      for (const CounterPoint& point : group.points) largest = std::max(largest, point.value);
      // Also catches NaN. A series with no positive value cannot be scaled and is dropped.
      if (!(largest > 0)) continue;
      for (CounterPoint& point : group.points) {
        // Value and bar scale alike: with a largest of 250, 125 ± 5 becomes 50 ± 2.
        point.value *= 100 / largest;
        point.sd *= 100 / largest;
      }
    }
    series.push_back(std::move(group));
  }
  return series;
}

void draw_counter_chart(Chart& chart, const CounterTable& table, const CounterChoice& choice, const ChartLook& look,
                        bool fit_height) {
  // The chart is cleared first, so an empty surface or a frame too small to draw leaves it blank.
  chart.clear();
  QSize surface = chart.surface_size();
  if (surface.isEmpty()) return;
  const std::vector<CounterSeries> series = counter_series(table, choice);

  // The ranges: along the axis over every point; the values from 0 over every bar.
  double first = 0;
  // With no points the along axis stays [0, 1]. `any` makes the first point replace these starting
  // values. Highest and lowest start at 0, so the value range always includes 0.
  double last = 1;
  double highest = 0;
  double lowest = 0;
  bool any = false;
  for (const CounterSeries& one : series) {
    for (const CounterPoint& point : one.points) {
      first = any ? std::min(first, point.position_cm) : point.position_cm;
      last = any ? std::max(last, point.position_cm) : point.position_cm;
      highest = std::max(highest, point.value + point.sd);
      lowest = std::min(lowest, point.value - point.sd);
      any = true;
    }
  }
  const AxisScale along = axis_scale(first, last, false);
  // Lets the value axis stop at a tick when the tallest bar reaches at most 2 % of a step beyond
  // it.
  constexpr double value_overshoot = 0.02;
  // When no bar reaches above 0, the value axis still spans up to 1.
  const AxisScale values = axis_scale(lowest, highest > 0 ? highest : 1, true, value_overshoot);
  const QString along_title = counter_axis_title(choice.axis);
  const QString value_title = quantity_label(choice.quantity, choice.percent);

  // Margins in pixels: the turned value title and labels at the left, the labels and the title
  // below, the panel under them.
  const double axis_line = Chart::text_size("0", look.axis_font).height();
  const double title_line = Chart::text_size("0", look.title_font).height();
  const double panel_line = Chart::text_size("0", look.panel_font).height();
  const double pad = 0.25 * axis_line;
  double label_width = 0;
  for (const QString& label : values.labels)
    label_width = std::max(label_width, Chart::text_size(label, look.axis_font).width());
  // Room for the turned title (1.5 lines), the widest value label and the 0.4-line gap used when
  // the labels are placed.
  const double left = pad + 1.5 * title_line + label_width + 0.4 * axis_line;
  // Half of the last along label's width, since that label is centred on the frame's right edge.
  const double right = pad + 0.5 * Chart::text_size(along.labels.back(), look.axis_font).width() + pad;
  const double top = 0.5 * axis_line + pad;
  // The label gap, one line of labels, one line for the title and half a panel line.
  const double below = 0.15 * axis_line + axis_line + title_line + 0.5 * panel_line;
  const double frame_width = surface.width() - left - right;
  int line_count = 0;
  // The panel is laid out over the surface width less the pads; line_count returns how many lines
  // it takes.
  std::vector<PlacedPiece> placed =
      place_panel_rows(panel_rows(table, choice, series, look), look, surface.width() - 2 * pad, &line_count);
  double frame_height = 0;
  if (fit_height) {
    // The height follows the width: a 500-pixel-wide frame gets 350 pixels, and the surface is
    // regrown to fit the frame, margins and panel.
    frame_height = frame_aspect * frame_width;
    surface.setHeight(int(std::ceil(top + frame_height + below + pad + line_count * panel_line)));
    chart.set_surface(surface, chart.font());
  } else {
    frame_height = surface.height() - top - below - pad - line_count * panel_line;
    if (frame_height < least_frame_share * surface.height()) {
      // The panel's last lines give way to the frame.
      const int fitting =
          std::max(1, int((surface.height() * (1 - least_frame_share) - top - below - pad) / panel_line));
      std::erase_if(placed, [&](const PlacedPiece& piece) { return piece.line >= fitting; });
      frame_height = surface.height() - top - below - pad - fitting * panel_line;
    }
  }
  if (frame_width <= 0 || frame_height <= 0) return;
  // User units are the surface's pixels.
  chart.set_view({0, 0, double(surface.width()), double(surface.height())});
  // Maps data to pixels. py is inverted because pixel y grows downward.
  auto px = [&](double position) { return left + frame_width * (position - along.low) / (along.high - along.low); };
  auto py = [&](double value) {
    return top + frame_height - frame_height * (value - values.low) / (values.high - values.low);
  };
  const double bottom = top + frame_height;

  // The grid at the ticks.
  chart.set_role(ChartItem::Role::frame);
  chart.set_line_width(look.grid_width);
  // Only the inner ticks get grid lines; the end ticks lie on the frame.
  for (int k = 1; k + 1 < along.labels.size(); ++k) {
    const double x = px(along.low + k * along.step);
    chart.line(x, top, x, bottom, look.grid);
  }
  for (int k = 1; k + 1 < values.labels.size(); ++k) {
    const double y = py(values.low + k * values.step);
    chart.line(left, y, left + frame_width, y, look.grid);
  }
  // A zero line in the foreground colour once the value axis reaches below 0.
  if (values.low < 0) chart.line(left, py(0), left + frame_width, py(0), look.foreground);

  // The data: each series' line, its bars with caps, its markers.
  chart.set_role(ChartItem::Role::data);
  const double radius = marker_radius(look);
  for (size_t i = 0; i < series.size(); ++i) {
    const CurvePen pen = series_pen(look.style, int(i), int(series.size()));
    QPolygonF line;
    for (const CounterPoint& point : series[i].points) line << QPointF(px(point.position_cm), py(point.value));
    chart.set_line_width(look.curve_width);
    chart.polyline(line, pen.colour, pen.style);
    chart.set_line_width(std::max(1.0, 0.7 * look.curve_width));
    for (const CounterPoint& point : series[i].points) {
      // Points with no positive standard deviation, NaN included, get no bar.
      if (!(point.sd > 0)) continue;
      const double x = px(point.position_cm);
      const double low = py(point.value - point.sd);
      const double high = py(point.value + point.sd);
      chart.line(x, low, x, high, pen.colour);
      // Caps as wide as the marker.
      chart.line(x - radius, low, x + radius, low, pen.colour);
      chart.line(x - radius, high, x + radius, high, pen.colour);
    }
    // Markers come last so they sit over the line and the bars.
    for (const QPointF& at : line) draw_marker(chart, at, radius, int(i), pen.colour);
  }

  // The frame, its labels and titles, the panel.
  chart.set_role(ChartItem::Role::frame);
  chart.set_line_width(look.frame_width);
  chart.rectangle(left, top, left + frame_width, bottom, look.foreground);
  const double labels_top = bottom + 0.15 * axis_line;
  for (int k = 0; k < along.labels.size(); ++k) {
    const double width = Chart::text_size(along.labels[k], look.axis_font).width();
    // Keeps each centred label inside the surface at both ends.
    const double x = std::clamp(px(along.low + k * along.step) - width / 2, 0.0, surface.width() - width);
    chart.text(x, labels_top, along.labels[k], look.axis_font, look.foreground);
  }
  const double along_width = Chart::text_size(along_title, look.title_font).width();
  chart.text(left + (frame_width - along_width) / 2, labels_top + axis_line, along_title, look.title_font,
             look.foreground);
  for (int k = 0; k < values.labels.size(); ++k) {
    const double width = Chart::text_size(values.labels[k], look.axis_font).width();
    // Right-aligned 0.4 line left of the frame and centred on its tick.
    chart.text(left - 0.4 * axis_line - width, py(values.low + k * values.step) - axis_line / 2, values.labels[k],
               look.axis_font, look.foreground);
  }
  const double value_width = Chart::text_size(value_title, look.title_font).width();
  // Turned 90°; the half-width offset centres the title on the frame's height.
  chart.text(pad, top + (frame_height + value_width) / 2, value_title, look.title_font, look.foreground, 90);
  // The panel starts under the bottom margin.
  draw_panel_rows(chart, placed, look, pad, bottom + below);
}

Chart counter_figure(const CounterTable& table, const CounterChoice& choice, FigureStyle style,
                     const QSize& screen_surface) {
  Chart figure;
  const QFont screen_font = chart_font(96);
  if (style == FigureStyle::screen) {
    figure.set_surface(screen_surface, screen_font);
  } else {
    // Publication width is one column, from cm to inches times dpi. The height of 1 is replaced by
    // draw_counter_chart, which publication calls with fit_height.
    figure.set_dots_per_inch(publication_dpi);
    figure.set_surface(QSize(int(std::lround(column_width_cm / 2.54 * publication_dpi)), 1), screen_font);
  }
  draw_counter_chart(figure, table, choice, chart_look(style, screen_font, figure.dots_per_inch()),
                     style == FigureStyle::publication);
  return figure;
}

// One CSV line per point after the heading: series label, counter name, position, value and
// deviation, all to 9 significant digits. The series come from counter_series, so the percent
// scaling and dropped groups match the chart.
QString counter_numbers_text(const CounterTable& table, const CounterChoice& choice) {
  QString text = QString::fromLatin1(counter_numbers_heading) + '\n';
  for (const CounterSeries& series : counter_series(table, choice)) {
    for (const CounterPoint& point : series.points) {
      text += csv_field(series.label) + ',' + csv_field(point.name) + ',' + QString::number(point.position_cm, 'g', 9) +
              ',' + QString::number(point.value, 'g', 9) + ',' + QString::number(point.sd, 'g', 9) + '\n';
    }
  }
  return text;
}

}  // namespace velmora
