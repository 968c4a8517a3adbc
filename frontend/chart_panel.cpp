#include "chart_panel.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <vector>

#include "chart_curves.h"

namespace velmora {

namespace {

struct ChartText {
  Q_DECLARE_TR_FUNCTIONS(ChartText)
};

const QColor white(255, 255, 255);

// The frame's share of the surface's height that a panel of fixed height must leave, and the
// proportions of a frame whose surface grows with its panel.
constexpr double least_frame_share = 0.45;
constexpr double frame_aspect = 0.62;

// One piece of a panel row: an optional sample (a line in a pen, or a shaded box), then a text.
struct PanelPiece {
  enum class Sample { none, line, shade };
  Sample sample = Sample::none;
  CurvePen pen;
  QColor shade;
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

// Each file and depth of the chart, in the order they joined it.
struct PanelEntry {
  const ChartGraph* graph = nullptr;  // the last graph of this file and depth
  bool first_of_file = false;
};

std::vector<PanelEntry> panel_entries(const ChartContent& content) {
  std::vector<PanelEntry> entries;
  for (const ChartGraph* graph : distinct_graphs(content)) {
    const bool known_file = std::any_of(entries.begin(), entries.end(), [&](const PanelEntry& entry) {
      return entry.graph->file->name == graph->file->name;
    });
    entries.push_back({graph, !known_file});
  }
  return entries;
}

QString kind_name(int kind) {
  switch (kind) {
    case 0:
      return QStringLiteral("Incident spectrum");
    case 1:
      return QStringLiteral("Primary photon");
    case 2:
      return QStringLiteral("Scattered photon");
    default:
      return QStringLiteral("Primary + Scatter");
  }
}

// Where the bands come from: the engine's standard deviations, the square root of each count, or both.
QString band_source(const ChartContent& content) {
  bool engine = false;
  bool poisson = false;
  for (const ChartGraph& graph : content.graphs) (graph.file->sigma ? engine : poisson) = true;
  if (engine && poisson) return ChartText::tr("from _sigma.csv where present, else \u221acount");
  if (engine) return ChartText::tr("from the engine's _sigma.csv");
  return ChartText::tr("Poisson, \u221acount");
}

// How the curves are scaled, in words.
QString scale_note(const ChartContent& content) {
  if (content.display.scale == ValueScale::fluence) {
    return ChartText::tr(
        "Fluence per keV at the counter per incident fluence: counts / (\u03c0 (0.5 cm)\u00b2 \u00d7 0.5 keV \u00d7 "
        "photons/cm\u00b2)");
  }
  const bool all = std::all_of(content.graphs.begin(), content.graphs.end(),
                               [](const ChartGraph& graph) { return graph.normalized; });
  const bool none = std::none_of(content.graphs.begin(), content.graphs.end(),
                                 [](const ChartGraph& graph) { return graph.normalized; });
  if (all) return ChartText::tr("Relative: each file divided by its own largest total (the count after its name)");
  if (none && content.graphs.size() == 1) {
    return content.graphs.front().depth_option == 0
               ? ChartText::tr("Relative: divided by the largest incident count (the count after the name)")
               : ChartText::tr("Relative: divided by the largest total at this depth (the count after the name)");
  }
  return ChartText::tr("Relative: each curve divided by the count after its name");
}

std::vector<PanelRow> panel_rows(const ChartContent& content, const ChartLook& look,
                                 const std::vector<PanelEntry>& entries) {
  const int entry_count = int(entries.size());
  std::vector<PanelRow> rows;

  PanelRow kinds;
  bool drawn[4] = {};
  for (const ChartGraph& graph : content.graphs) {
    for (const GraphCurve& curve : graph_curves(graph)) drawn[curve.kind] = true;
  }
  for (int kind = 0; kind < 4; ++kind) {
    if (!drawn[kind]) continue;
    PanelPiece piece;
    piece.sample = PanelPiece::Sample::line;
    piece.pen = kind_sample_pen(look.style, kind, entry_count);
    piece.text = kind_name(kind);
    kinds.push_back(piece);
  }
  if (content.display.bands) {
    PanelPiece piece;
    piece.sample = PanelPiece::Sample::shade;
    piece.shade = band_colour(look.style, kind_sample_pen(look.style, drawn[0] ? 0 : 3, 1).colour);
    piece.text = ChartText::tr("shaded: \u00b11 sd (%1)").arg(band_source(content));
    kinds.push_back(piece);
  }
  if (!kinds.empty()) rows.push_back(kinds);
  rows.push_back({PanelPiece{PanelPiece::Sample::none, {}, {}, scale_note(content), ChartItem::Role::legend}});

  for (const PanelEntry& entry : entries) {
    const ChartGraph& graph = *entry.graph;
    PanelPiece piece;
    piece.role = ChartItem::Role::header;
    if (entry_count > 1) {
      piece.sample = PanelPiece::Sample::line;
      piece.pen = entry_sample_pen(look.style, graph.style_index, entry_count);
    }
    piece.text = graph_label(graph);
    if (content.display.scale == ValueScale::relative) {
      piece.text += QString::fromUtf8(" \u00f7 ") + QString::number(graph_reference_count(graph), 'f', 0);
    }
    if (entry.first_of_file) piece.text += ": " + conditions_summary(graph.file->header_lines);
    rows.push_back({piece});
  }
  return rows;
}

// Places the rows' pieces on lines `width` pixels wide: pieces flow left to right; a piece that
// does not fit goes on a new line, and one longer than a line breaks between words, its further
// lines starting under its text.
std::vector<PlacedPiece> place_rows(const std::vector<PanelRow>& rows, const ChartLook& look, double width,
                                    int* line_count) {
  const double em = Chart::text_size("M", look.panel_font).width();
  const double sample_width = look.sample_length + 0.5 * em;
  const double piece_gap = 1.5 * em;
  auto text_width = [&](const QString& text) { return Chart::text_size(text, look.panel_font).width(); };
  std::vector<PlacedPiece> placed;
  int line = -1;
  for (const PanelRow& row : rows) {
    ++line;
    double x = 0;
    for (const PanelPiece& piece : row) {
      const double lead = piece.sample == PanelPiece::Sample::none ? 0 : sample_width;
      if (x > 0 && x + lead + text_width(piece.text) > width) {
        ++line;
        x = 0;
      }
      const double indent = x + lead;
      // Breaks go between the parts of a list ("80 kV, 12°, ..."), and between words only in a
      // part longer than a line.
      QStringList words;
      for (const QString& part : piece.text.split(", ")) {
        if (!words.isEmpty()) words.back() += ',';
        if (indent + text_width(part) <= width) {
          words << part;
        } else {
          words << part.split(' ');
        }
      }
      bool first = true;
      while (!words.isEmpty()) {
        QString text = words.takeFirst();
        while (!words.isEmpty() && indent + text_width(text + ' ' + words.front()) <= width) {
          text += ' ' + words.takeFirst();
        }
        PlacedPiece at;
        at.piece = piece;
        at.piece.text = text;
        at.with_sample = first && lead > 0;
        at.x = first ? x : indent;
        at.line = line;
        placed.push_back(at);
        if (!words.isEmpty()) ++line;
        x = indent + text_width(text) + piece_gap;
        first = false;
      }
    }
  }
  *line_count = line + 1;
  return placed;
}

// The tick step of the energy axis: the screen's label steps, or round numbers.
double energy_label_step(const ChartLook& look, double axis_kev) {
  if (look.style == FigureStyle::publication) return round_step(axis_kev);
  for (const double step : {10.0, 20.0, 50.0}) {
    if (axis_kev / step <= 5 + 1e-9) return step;
  }
  return 100;
}

}  // namespace

void draw_panel_chart(Chart& chart, const ChartContent& content, const ChartLook& look, bool fit_height) {
  chart.clear();
  QSize surface = chart.surface_size();
  if (surface.isEmpty() || content.graphs.empty()) return;
  const bool screen = look.style == FigureStyle::screen;
  const bool fluence = content.display.scale == ValueScale::fluence;
  const double axis_kev = content_axis_kev(content);
  const double top_value = frame_top_value(content);
  const std::vector<PanelEntry> entries = panel_entries(content);
  const double axis_line = Chart::text_size("0", look.axis_font).height();
  const double title_line = Chart::text_size("0", look.title_font).height();
  const double panel_line = Chart::text_size("0", look.panel_font).height();
  const double pad = 0.25 * axis_line;

  // The vertical axis: its ticks, their labels and its title.
  // The screen's relative axis is labelled as a share of the frame (0.0, 0.5, 1.0), with the
  // magnification beside its title; every other axis with round values of what is plotted.
  const bool stacked_title = screen && !fluence;
  const double axis_top = stacked_title || !(top_value > 0) ? 1.0 : top_value;
  const double value_step = stacked_title ? 0.5 : round_step(axis_top);
  QStringList value_labels;
  for (int k = 0; k * value_step <= axis_top * (1 + 1e-9); ++k) {
    value_labels << (stacked_title ? QString::number(k * value_step, 'f', 1) : tick_text(k * value_step, value_step));
  }
  double label_width = 0;
  for (const QString& label : value_labels)
    label_width = std::max(label_width, Chart::text_size(label, look.axis_font).width());
  const QString rotated_title = fluence ? ChartText::tr("Fluence per keV / incident fluence (1/keV)")
                                        : ChartText::tr("Relative photon fluence per 0.5 keV");
  // The screen's title in four lines, and under it the magnification.
  QStringList stacked = {"Relative", "Photon", "Fluence", " /0.5keV"};
  if (const QString mark = magnification_mark(content.display.vertical_factor); !mark.isEmpty()) stacked << mark;
  double stacked_width = 0;
  for (const QString& line : stacked)
    stacked_width = std::max(stacked_width, Chart::text_size(line, look.title_font).width());

  // The energy axis.
  const double energy_step = energy_label_step(look, axis_kev);
  QStringList energy_labels;
  for (int k = 0; k * energy_step <= axis_kev + 1e-9; ++k) energy_labels << QString::number(k * energy_step, 'g', 6);
  const double last_label_width = Chart::text_size(energy_labels.back(), look.axis_font).width();

  // Margins around the frame, in pixels. A turned title longer than the frame is likely to be
  // high goes on two lines.
  const double width = surface.width();
  const double right =
      screen ? std::max(width * 100 / 6800, 0.5 * last_label_width + pad) : 0.5 * last_label_width + pad;
  auto left_for = [&](int title_lines) {
    return pad + title_lines * title_line + 0.5 * title_line + label_width + 0.4 * axis_line;
  };
  const double likely_frame_height =
      fit_height ? frame_aspect * (width - left_for(1) - right) : least_frame_share * surface.height();
  QStringList title_lines{rotated_title};
  if (Chart::text_size(rotated_title, look.title_font).width() > likely_frame_height) {
    const qsizetype middle = rotated_title.size() / 2;
    qsizetype cut = rotated_title.lastIndexOf(' ', middle);
    const qsizetype after = rotated_title.indexOf(' ', middle);
    if (cut < 0 || (after >= 0 && after - middle < middle - cut)) cut = after;
    if (cut > 0) title_lines = QStringList{rotated_title.left(cut), rotated_title.mid(cut + 1)};
  }
  // Beside the stacked title, the labels stand clear of it.
  const double left = stacked_title ? pad + stacked_width + 0.4 * axis_line + label_width + 0.4 * axis_line
                                    : left_for(int(title_lines.size()));
  const double top = 0.5 * axis_line + pad;
  const double below = 0.15 * axis_line + axis_line + title_line + 0.5 * panel_line;
  const double frame_width = width - left - right;

  int line_count = 0;
  std::vector<PlacedPiece> placed = place_rows(panel_rows(content, look, entries), look, width - 2 * pad, &line_count);
  double frame_height = 0;
  if (fit_height) {
    frame_height = frame_aspect * frame_width;
    surface.setHeight(int(std::ceil(top + frame_height + below + line_count * panel_line + pad)));
    chart.set_surface(surface, chart.font());
  } else {
    // The panel's last lines give way to a frame of at least its share of the surface.
    const double room = surface.height() * (1 - least_frame_share) - top - below - pad;
    const int fitting = std::max(1, int(room / panel_line));
    if (line_count > fitting) {
      const int shown = fitting - 1;
      std::erase_if(placed, [&](const PlacedPiece& piece) { return piece.line >= shown; });
      PlacedPiece more;
      more.piece.text = ChartText::tr("(%n more line(s) of the legend not shown)", "", line_count - shown);
      more.piece.role = ChartItem::Role::header;
      more.line = shown;
      placed.push_back(more);
      line_count = fitting;
    }
    frame_height = surface.height() - top - below - line_count * panel_line - pad;
  }
  if (frame_width <= 0 || frame_height <= 0) return;

  // The view: the frame (0 ... 6000, 0 ... 1000) at the margins' place.
  const double per_x = frame_right / frame_width;
  const double per_y = -frame_top / frame_height;
  chart.set_view({-left * per_x, frame_top - top * per_y, surface.width() * per_x, surface.height() * per_y});
  auto ux = [&](double px) { return -left * per_x + px * per_x; };
  auto uy = [&](double py) { return frame_top - top * per_y + py * per_y; };
  const double frame_left_px = left;
  const double frame_bottom_px = top + frame_height;
  auto value_y = [&](double value) { return frame_top * value / axis_top; };

  // Grid and frame.
  chart.set_role(ChartItem::Role::frame);
  chart.set_line_width(look.grid_width);
  if (screen) {
    const double grid_step = energy_step / 2;
    const double tick_step = grid_step / 5;
    const double tick_length = -10 * per_y;
    for (int k = 1; k * grid_step < axis_kev - 1e-9; ++k) {
      const double x = energy_x(k * grid_step, axis_kev);
      chart.line(x, 0, x, frame_top, look.grid);
    }
    for (int k = 1; k * tick_step < axis_kev - 1e-9; ++k) {
      const double x = energy_x(k * tick_step, axis_kev);
      chart.line(x, 0, x, tick_length, look.grid);
      chart.line(x, frame_top, x, frame_top - tick_length, look.grid);
    }
  } else {
    for (int k = 1; k * energy_step < axis_kev - 1e-9; ++k) {
      const double x = energy_x(k * energy_step, axis_kev);
      chart.line(x, 0, x, frame_top, look.grid);
    }
  }
  const double grid_value_step = stacked_title ? 0.1 : value_step;
  for (int k = 1; k * grid_value_step < axis_top * (1 - 1e-9); ++k) {
    const double y = value_y(k * grid_value_step);
    chart.line(0, y, frame_right, y, look.grid);
  }

  // Bands under all curves, then the curves.
  chart.set_role(ChartItem::Role::data);
  const int entry_count = int(entries.size());
  if (content.display.bands) {
    for (const ChartGraph& graph : content.graphs) {
      const double divisor = graph_scale(content, graph).divisor;
      if (divisor == 0) continue;
      for (const GraphCurve& curve : graph_curves(graph)) {
        const CurvePen pen = curve_pen(look.style, curve.kind, graph.style_index, entry_count);
        draw_band(chart, curve, graph_rows(graph), divisor, axis_kev, band_colour(look.style, pen.colour));
      }
    }
  }
  chart.set_line_width(look.curve_width);
  for (const ChartGraph& graph : content.graphs) {
    const double divisor = graph_scale(content, graph).divisor;
    if (divisor == 0) continue;
    for (const GraphCurve& curve : graph_curves(graph)) {
      const CurvePen pen = curve_pen(look.style, curve.kind, graph.style_index, entry_count);
      draw_curve(chart, curve, graph_rows(graph), divisor, axis_kev, pen.colour, pen.style, false);
    }
  }

  // What a curve drew above the frame goes; then the frame.
  chart.set_role(ChartItem::Role::frame);
  chart.filled_rectangle(0, frame_top, frame_right, chart.view().top, white);
  chart.set_line_width(look.frame_width);
  chart.rectangle(0, 0, frame_right, frame_top, look.foreground);

  // Tick labels and titles.
  for (int k = 0; k < energy_labels.size(); ++k) {
    const QString& label = energy_labels[k];
    const double label_width_px = Chart::text_size(label, look.axis_font).width();
    const double centre_px = frame_left_px + frame_width * k * energy_step / axis_kev;
    const double x_px = std::clamp(centre_px - label_width_px / 2, 0.0, width - label_width_px);
    chart.text(ux(x_px), uy(frame_bottom_px + 0.15 * axis_line), label, look.axis_font, look.foreground);
  }
  const QString energy_title = screen ? QString("Photon energy  (keV)") : ChartText::tr("Photon energy (keV)");
  const double energy_title_width = Chart::text_size(energy_title, look.title_font).width();
  chart.text(ux(frame_left_px + (frame_width - energy_title_width) / 2),
             uy(frame_bottom_px + 0.15 * axis_line + axis_line), energy_title, look.title_font, look.foreground);
  for (int k = 0; k < value_labels.size(); ++k) {
    const double label_width_px = Chart::text_size(value_labels[k], look.axis_font).width();
    const double y_px = frame_bottom_px - frame_height * k * value_step / axis_top - axis_line / 2;
    chart.text(ux(frame_left_px - 0.4 * axis_line - label_width_px), uy(y_px), value_labels[k], look.axis_font,
               look.foreground);
  }
  if (stacked_title) {
    double y_px = top + 0.15 * frame_height;
    for (const QString& line : stacked) {
      chart.text(ux(pad), uy(y_px), line, look.title_font, look.foreground);
      y_px += title_line;
    }
  } else {
    for (int k = 0; k < title_lines.size(); ++k) {
      const double title_width = Chart::text_size(title_lines[k], look.title_font).width();
      chart.text(ux(pad + k * title_line), uy(top + frame_height / 2 + title_width / 2), title_lines[k],
                 look.title_font, look.foreground, 90);
    }
  }

  // The panel.
  const double panel_top = frame_bottom_px + below;
  for (const PlacedPiece& at : placed) {
    chart.set_role(at.piece.role);
    const double line_top = panel_top + at.line * panel_line;
    double x_px = pad + at.x;
    if (at.with_sample) {
      if (at.piece.sample == PanelPiece::Sample::line) {
        chart.set_line_width(look.curve_width);
        const double y = uy(line_top + panel_line / 2);
        chart.polyline(QPolygonF{QPointF(ux(x_px), y), QPointF(ux(x_px + look.sample_length), y)}, at.piece.pen.colour,
                       at.piece.pen.style);
      } else {
        chart.filled_rectangle(ux(x_px), uy(line_top + 0.2 * panel_line), ux(x_px + look.sample_length),
                               uy(line_top + 0.8 * panel_line), at.piece.shade);
      }
      x_px += look.sample_length + 0.5 * Chart::text_size("M", look.panel_font).width();
    }
    chart.text(ux(x_px), uy(line_top), at.piece.text, look.panel_font, look.foreground);
  }

  chart.state().axis_kev = axis_kev;
  for (const PanelEntry& entry : entries) {
    chart.state().entries.push_back({graph_key(*entry.graph), graph_label(*entry.graph), entry.graph->style_index});
  }
}

}  // namespace velmora
