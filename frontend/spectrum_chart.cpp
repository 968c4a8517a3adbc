#include "spectrum_chart.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "number_text.h"

namespace velmora {

namespace {

namespace common = drevik::common;

const QColor grid_grey(192, 192, 192);
const QColor curve_blue(0, 0, 255);
const QColor curve_green(0, 255, 0);
const QColor curve_red(255, 0, 0);
const QColor strip_white(255, 255, 255);
const QColor foreground(0, 0, 0);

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
void draw_curve(Chart& chart, const Values& values, int rows, double normaliser, const QColor& colour, double axis_kev,
                int style_index) {
  const QColor drawn = family_colour(colour, style_index);
  chart.set_line_width(1);
  chart.point(0, 0, drawn);
  chart.set_line_width(2);
  chart.polyline(bin_points(rows, axis_kev, QPointF(0, 0), [&](int n) { return 1000 * values[n] / normaliser; }), drawn,
                 style_of(style_index));
}

// The band of plus/minus one standard deviation around a curve, never below the zero line.
template <typename Values, typename Deviation>
void draw_band(Chart& chart, const Values& values, Deviation&& sd_at, int rows, double normaliser, const QColor& colour,
               double axis_kev, int style_index) {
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
  chart.filled_polygon(area, band_colour(family_colour(colour, style_index)));
}

// Hides whatever a curve drew above the frame, then draws the frame again.
void clip_above_frame(Chart& chart) {
  chart.filled_rectangle(0, frame_top, frame_right, Chart::scale_top, strip_white);
  chart.rectangle(0, 0, frame_right, frame_top, foreground);
}

// Energy labels at most five steps apart, grid lines at half the label step, tick marks at a
// tenth of it: 100, 50 and 10 keV on the 300 keV axis.
double label_step_kev(double axis_kev) {
  for (const double step : {10.0, 20.0, 50.0}) {
    if (axis_kev / step <= 5 + 1e-9) return step;
  }
  return 100;
}

void draw_fresh_chart(Chart& chart, double axis_kev) {
  chart.clear();
  const double label_step = label_step_kev(axis_kev);
  const double grid_step = label_step / 2;
  const double tick_step = grid_step / 5;
  constexpr double tolerance = 1e-9;
  chart.set_line_width(1);
  for (int k = 1; k * grid_step < axis_kev - tolerance; ++k) {
    const double x = energy_x(k * grid_step, axis_kev);
    chart.line(x, 0, x, frame_top, grid_grey);
  }
  for (int k = 1; k * tick_step < axis_kev - tolerance; ++k) {
    const double x = energy_x(k * tick_step, axis_kev);
    chart.line(x, 0, x, 20, grid_grey);
    chart.line(x, frame_top, x, 980, grid_grey);
  }
  for (int y = 100; y <= 900; y += 100) chart.line(0, y, frame_right, y, grid_grey);
  chart.set_line_width(2);
  chart.rectangle(0, 0, frame_right, frame_top, foreground);

  // An energy label starts 50 units a digit left of its grid line, the one at the right edge
  // 20 units more ("0" at -50, "100" at 1850, "300" at 5830 on the 300 keV axis).
  for (int k = 0; k * label_step <= axis_kev + tolerance; ++k) {
    const double kev = k * label_step;
    const QString text = QString::number(kev, 'f', 0);
    double x = energy_x(kev, axis_kev) - 50.0 * double(text.size());
    if (k > 0 && std::abs(kev - axis_kev) < tolerance) x -= 20;
    chart.set_text_y(-10);
    chart.print_line(text, x);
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
    chart.set_text_y(text.y);
    chart.print_line(text.text, text.x);
  }
  chart.state().has_axes = true;
  chart.state().axis_kev = axis_kev;
}

// The mark beside the vertical axis title, below " /0.5keV", once a graph was magnified.
void draw_magnification_mark(Chart& chart) {
  const QString mark = magnification_mark(chart.state().vertical_factors);
  if (mark.isEmpty()) return;
  chart.filled_rectangle(-698, 642, -2, 580, strip_white);
  chart.set_text_y(640);
  chart.print_line(mark, -680);
}

// With normalisation on: which line style stands for which file and depth, below the legend of
// the kinds and drawn like it, over the curves without hiding any. Entries only ever join at the
// end, so every draw writes the earlier lines again in their places. There is room for five
// lines above the frame's bottom.
void draw_comparison_legend(Chart& chart) {
  const std::vector<ComparisonEntry>& entries = chart.state().entries;
  const int lines = std::min(int(entries.size()), comparison_style_count);
  chart.set_line_width(2);
  for (int k = 0; k < lines; ++k) {
    const double y = 225 - 50.0 * k;
    const ComparisonEntry& entry = entries[size_t(k)];
    chart.polyline(QPolygonF{QPointF(3050, y), QPointF(3400, y)}, family_colour(foreground, entry.style_index),
                   style_of(entry.style_index));
    chart.set_text_y(y + 25);
    chart.print_line(entry.label, 3500);
  }
}

// The comparison entry of this draw: the same file and depth keep their style, anything new
// takes the next one.
int comparison_style(ChartState& state, const GraphChoice& choice) {
  const QString key = choice.file_label + '\n' + QString::number(choice.depth_option);
  for (const ComparisonEntry& entry : state.entries) {
    if (entry.key == key) return entry.style_index;
  }
  const int index = int(state.entries.size());
  const QString label = choice.file_label.isEmpty() ? depth_label(choice.depth_option)
                                                    : choice.file_label + ", " + depth_label(choice.depth_option);
  state.entries.push_back({key, label, index});
  return index;
}

}  // namespace

double axis_for_tube_voltage(double tube_voltage_kv) {
  if (!(tube_voltage_kv > 0)) return full_axis_kev;
  return std::clamp(std::ceil(tube_voltage_kv / 10 - 1e-9) * 10, 10.0, full_axis_kev);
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

void draw_graph(Chart& chart, const LoadedResults& data, PlotSettings& settings, PlotWindowValues& values,
                const GraphChoice& choice) {
  const int rows = std::clamp(data.loaded_row_count, 0, max_loaded_rows);
  if (settings.plot_drawn == 0 || settings.normalize_on == 0) draw_fresh_chart(chart, choice.axis_kev);
  settings.plot_drawn = 1;
  ChartState& state = chart.state();
  // A chart cleared by a preview has no axes: its energy scale is the one asked for now.
  if (!state.has_axes) state.axis_kev = choice.axis_kev;
  const double axis_kev = state.axis_kev;
  const int style = comparison_style(state, choice);
  state.vertical_factors.push_back(settings.vertical_factor);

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
        draw_band(chart, data.loaded_incident,
                  deviation(data.loaded_incident, choice.sigma ? &choice.sigma->loaded_incident : nullptr), rows,
                  settings.plot_normaliser, curve_blue, axis_kev, style);
      }
      draw_curve(chart, data.loaded_incident, rows, settings.plot_normaliser, curve_blue, axis_kev, style);
    }
  }
  clip_above_frame(chart);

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
        draw_band(chart, tally[kind], deviation(tally[kind], sds), rows, settings.plot_normaliser, colours[kind - 1],
                  axis_kev, style);
      }
    }
    for (int kind = 1; kind <= common::kTallyKindCount; ++kind) {
      if (wanted[kind - 1] && settings.plot_normaliser != 0) {
        draw_curve(chart, tally[kind], rows, settings.plot_normaliser, colours[kind - 1], axis_kev, style);
      }
    }
    clip_above_frame(chart);

    chart.set_line_width(2);
    const char* const names[] = {"Primary photon", "Scattered photon", "Primary + Scatter"};
    for (int kind = 0; kind < 3; ++kind) {
      const double y = 375 - 50 * kind;
      chart.line(3050, y, 3400, y, colours[kind]);
      chart.set_text_y(y + 25);
      chart.print_line(names[kind], 3500);
    }
  }
  draw_magnification_mark(chart);

  // Condition lines of another file are not printed over those on the chart: the comparison
  // legend names the files instead.
  if (!state.header_printed || state.printed_header == values.header_lines) {
    chart.set_text_y(980);
    for (const QString& line : values.header_lines) chart.print_line(line, 3000);
    if (settings.normalize_on == 0) chart.print_line(values.legend_title, 3050);
    state.header_printed = true;
    state.printed_header = values.header_lines;
  }
  if (settings.normalize_on == 1) draw_comparison_legend(chart);
}

void print_preview(Chart& chart, const QStringList& header_lines) {
  chart.clear();
  chart.set_text_y(frame_top);
  for (const QString& line : header_lines) chart.print_line(line);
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
  result.energy_text = format_energy_mask(common::bin_energy_kev(result.bin));
  if (settings.plot_normaliser != 0) {
    result.has_value = true;
    result.height = 1000 * value / settings.plot_normaliser;
    result.value_text = format_relative_mask(result.height / 1000);
  }
  return result;
}

}  // namespace velmora
