#include "spectrum_chart.h"

#include <algorithm>
#include <cmath>

#include "chart_curves.h"
#include "chart_panel.h"
#include "number_text.h"

namespace velmora {

namespace {

namespace common = drevik::common;

const QColor strip_white(255, 255, 255);

// The screen's legend of the kinds, of the comparison entries and of the magnification mark
// have room for this many comparison lines above the frame's bottom.
constexpr int screen_comparison_lines = 5;

QString depth_title(int depth_index) {
  return ChartText::tr("depth = %1 cm").arg(common::kDepthsCm[size_t(depth_index - 1)]);
}

// The comparison entry of a graph: the same file and depth keep their style, anything new takes
// the next one.
int comparison_style(const ChartContent& content, const ChartGraph& graph) {
  const QString key = graph_key(graph);
  int styles = 0;
  for (const ChartGraph& drawn : content.graphs) {
    if (graph_key(drawn) == key) return drawn.style_index;
    styles = std::max(styles, drawn.style_index + 1);
  }
  return styles;
}

// Adds a graph's file and depth to the chart's entries unless it is there already.
void note_entry(ChartState& state, const ChartGraph& graph) {
  const QString key = graph_key(graph);
  for (const ComparisonEntry& entry : state.entries) {
    if (entry.key == key) return;
  }
  state.entries.push_back({key, graph_label(graph), graph.style_index});
}

// Hides whatever a curve drew above the frame, then draws the frame again.
void clip_above_frame(Chart& chart) {
  chart.set_role(ChartItem::Role::frame);
  chart.filled_rectangle(0, frame_top, frame_right, ChartView{}.top, strip_white);
  chart.rectangle(0, 0, frame_right, frame_top, screen_foreground);
}

// The screen's grid, frame and axis texts on a cleared chart with the screen's view.
void draw_fresh_chart(Chart& chart, double axis_kev) {
  chart.clear();
  chart.set_view(ChartView{});
  const double label_step = screen_energy_label_step(axis_kev);
  const double grid_step = label_step / 2;
  const double tick_step = grid_step / 5;
  constexpr double tolerance = 1e-9;
  chart.set_line_width(1);
  for (int k = 1; k * grid_step < axis_kev - tolerance; ++k) {
    const double x = energy_x(k * grid_step, axis_kev);
    chart.line(x, 0, x, frame_top, screen_grid_grey);
  }
  for (int k = 1; k * tick_step < axis_kev - tolerance; ++k) {
    const double x = energy_x(k * tick_step, axis_kev);
    chart.line(x, 0, x, 20, screen_grid_grey);
    chart.line(x, frame_top, x, 980, screen_grid_grey);
  }
  for (int y = 100; y <= 900; y += 100) chart.line(0, y, frame_right, y, screen_grid_grey);
  chart.set_line_width(2);
  chart.rectangle(0, 0, frame_right, frame_top, screen_foreground);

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
    QString text;
  };
  const QStringList title = screen_vertical_title_lines();
  const AxisText texts[] = {{3250, -50, screen_energy_title()},
                            {-300, 1020, "1.0"},
                            {-300, 520, "0.5"},
                            {-300, 20, "0.0"},
                            {-680, 850, title[0]},
                            {-680, 800, title[1]},
                            {-680, 750, title[2]},
                            {-680, 700, title[3]}};
  for (const AxisText& text : texts) {
    chart.set_text_y(text.y);
    chart.print_line(text.text, text.x);
  }
  chart.state().axis_kev = axis_kev;
}

// With normalisation on: which line style stands for which file and depth, below the legend of
// the kinds and drawn like it, over the curves without hiding any. Entries only ever join at the
// end, so every draw writes the earlier lines again in their places.
void draw_comparison_legend(Chart& chart) {
  const std::vector<ComparisonEntry>& entries = chart.state().entries;
  const int lines = std::min(int(entries.size()), screen_comparison_lines);
  chart.set_role(ChartItem::Role::legend);
  chart.set_line_width(2);
  for (int k = 0; k < lines; ++k) {
    const double y = 225 - 50.0 * k;
    const ComparisonEntry& entry = entries[size_t(k)];
    chart.polyline(QPolygonF{QPointF(3050, y), QPointF(3400, y)},
                   screen_family_colour(screen_foreground, entry.style_index), screen_entry_style(entry.style_index));
    chart.set_text_y(y + 25);
    chart.print_line(entry.label, 3500);
  }
}

// One graph as a "Graph draw" puts it on the screen's chart: its curves, the clipping strip, the
// legend of the kinds, the condition lines (and without normalisation the title under them).
void draw_screen_graph(Chart& chart, const ChartContent& content, const ChartGraph& graph) {
  const int rows = graph_rows(graph);
  const double divisor = graph_scale(content, graph).divisor;
  const int entries = int(chart.state().entries.size());
  auto draw_curves = [&] {
    const std::vector<GraphCurve> curves = graph_curves(graph);
    chart.set_role(ChartItem::Role::data);
    if (divisor != 0 && content.display.bands) {
      for (const GraphCurve& curve : curves) {
        const CurvePen pen = curve_pen(FigureStyle::screen, curve.kind, graph.style_index, entries);
        draw_band(chart, curve, rows, divisor, full_axis_kev, band_colour(FigureStyle::screen, pen.colour));
      }
    }
    for (const GraphCurve& curve : curves) {
      const CurvePen pen = curve_pen(FigureStyle::screen, curve.kind, graph.style_index, entries);
      if (divisor != 0) draw_curve(chart, curve, rows, divisor, full_axis_kev, pen.colour, pen.style, true);
    }
  };
  if (graph.depth_option == 0) draw_curves();
  clip_above_frame(chart);
  if (graph.depth_option != 0) {
    draw_curves();
    clip_above_frame(chart);
    chart.set_role(ChartItem::Role::legend);
    chart.set_line_width(2);
    const QString names[] = {ChartText::tr("Primary photon"), ChartText::tr("Scattered photon"),
                             ChartText::tr("Primary + Scatter")};
    const QColor colours[] = {screen_blue, screen_green, screen_red};
    for (int kind = 0; kind < 3; ++kind) {
      const double y = 375 - 50 * kind;
      chart.line(3050, y, 3400, y, colours[kind]);
      chart.set_text_y(y + 25);
      chart.print_line(names[kind], 3500);
    }
  }
  chart.set_role(ChartItem::Role::header);
  chart.set_text_y(980);
  for (const QString& line : graph.file->header_lines) chart.print_line(line, 3000);
  if (!graph.normalized) {
    chart.print_line(graph.depth_option == 0 ? ChartText::tr("Incident spectrum") : depth_title(graph.depth_option),
                     3050);
  }
  if (graph.normalized) draw_comparison_legend(chart);
}

// One file on the 300 keV axis on the relative scale: every graph as "Graph draw" drew it, one
// over the other, then the magnification mark beside the vertical axis title.
void draw_screen_layout(Chart& chart, const ChartContent& content) {
  draw_fresh_chart(chart, full_axis_kev);
  for (const ChartGraph& graph : content.graphs) {
    note_entry(chart.state(), graph);
    draw_screen_graph(chart, content, graph);
  }
  const QString mark = magnification_mark(content.display.vertical_factor);
  if (!mark.isEmpty()) {
    chart.set_role(ChartItem::Role::frame);
    chart.set_text_y(640);
    chart.print_line(mark, -680);
  }
}

// Draws the chart's content for the screen and takes the last graph's scale into the settings.
void draw_for_screen(Chart& chart, const std::shared_ptr<ChartContent>& content, PlotSettings& settings) {
  if (screen_layout(*content)) {
    draw_screen_layout(chart, *content);
  } else {
    draw_panel_chart(chart, *content, chart_look(FigureStyle::screen, chart.font(), chart.dots_per_inch()), false);
  }
  chart.state().content = content;
  if (content->graphs.empty()) return;
  settings.plot_normaliser = graph_scale(*content, content->graphs.back()).divisor;
  settings.fluence_at_top = content->display.scale == ValueScale::fluence ? frame_top_value(*content) : 0;
}

}  // namespace

bool screen_layout(const ChartContent& content) {
  return content.display.axis == EnergyAxis::full && content.display.scale == ValueScale::relative &&
         single_file(content);
}

void draw_graph(Chart& chart, PlotSettings& settings, PlotWindowValues& values, const GraphChoice& choice) {
  if (!choice.file) return;
  std::shared_ptr<ChartContent> content = chart.state().content;
  if (settings.plot_drawn == 0 || settings.normalize_on == 0 || !content) content = std::make_shared<ChartContent>();
  content->display = {choice.axis, choice.scale, choice.bands, settings.vertical_factor};
  ChartGraph graph;
  graph.file = choice.file;
  graph.depth_option = std::clamp(choice.depth_option, 0, common::kDepthCount);
  graph.primary = choice.primary;
  graph.scatter = choice.scatter;
  graph.total = choice.total;
  graph.normalized = settings.normalize_on == 1;
  graph.style_index = comparison_style(*content, graph);
  content->graphs.push_back(graph);
  settings.plot_drawn = 1;
  if (graph.depth_option == 0) {
    values.legend_title = ChartText::tr("Incident spectrum");
  } else {
    values.plot_depth_index = graph.depth_option;
    values.legend_title = depth_title(graph.depth_option);
  }
  draw_for_screen(chart, content, settings);
}

bool redraw_chart(Chart& chart, const ChartDisplay& display, PlotSettings& settings) {
  const std::shared_ptr<ChartContent> content = chart.state().content;
  if (!content || content->graphs.empty()) return false;
  content->display = display;
  draw_for_screen(chart, content, settings);
  return true;
}

void normalize_all_graphs(Chart& chart, PlotSettings& settings) {
  const std::shared_ptr<ChartContent> content = chart.state().content;
  if (!content || content->graphs.empty()) return;
  for (ChartGraph& graph : content->graphs) graph.normalized = true;
  draw_for_screen(chart, content, settings);
}

Chart chart_of_files(const std::vector<std::shared_ptr<const PlottedFile>>& files, const GraphChoice& choice,
                     const QSize& surface) {
  Chart chart;
  chart.set_surface(surface, chart_font(chart.dots_per_inch()));
  PlotSettings settings;
  PlotWindowValues values;
  for (size_t i = 0; i < files.size(); ++i) {
    if (i > 0) {
      settings.normalize_on = 1;
      normalize_all_graphs(chart, settings);
    }
    GraphChoice each = choice;
    each.file = files[i];
    draw_graph(chart, settings, values, each);
  }
  return chart;
}

Chart figure_chart(const Chart& shown, FigureStyle style) {
  const std::shared_ptr<ChartContent> content = shown.state().content;
  if (!content || content->graphs.empty()) return shown;
  Chart figure;
  if (style == FigureStyle::screen) {
    figure.set_dots_per_inch(shown.dots_per_inch());
    figure.set_surface(shown.surface_size(), shown.font());
  } else {
    figure.set_dots_per_inch(publication_dpi);
    figure.set_surface(QSize(int(std::lround(column_width_cm / 2.54 * publication_dpi)), 1), shown.font());
  }
  draw_panel_chart(figure, *content, chart_look(style, shown.font(), figure.dots_per_inch()),
                   style == FigureStyle::publication);
  figure.state().content = content;
  return figure;
}

void print_preview(Chart& chart, const QStringList& header_lines) {
  chart.clear();
  chart.set_view(ChartView{});
  chart.set_role(ChartItem::Role::header);
  chart.set_text_y(frame_top);
  for (const QString& line : header_lines) chart.print_line(line);
}

QString normaliser_text(const PlotSettings& settings) {
  if (settings.fluence_at_top > 0) return QString::number(settings.fluence_at_top / settings.vertical_factor, 'g', 3);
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
    result.value_text = settings.fluence_at_top > 0
                            ? QString::number(result.height / 1000 * settings.fluence_at_top, 'g', 4)
                            : format_relative_mask(result.height / 1000);
  }
  return result;
}

}  // namespace velmora
