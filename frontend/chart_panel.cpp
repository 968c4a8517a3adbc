/*
 * Draws a whole spectrum chart onto a Chart. It builds the axis texts, finds the pixel margins of
 * the frame, and lays the legend panel's rows out into lines. Then it sizes the frame, either by
 * growing the surface or by trimming the panel, sets the view, and draws in order: grid, bands and
 * curves, a white cover above the frame, the frame, the axis texts and the panel. Layout works in
 * surface pixels and turns them into user units through Layout::ux and uy, so the view is built
 * from those same conversions. The panel must be placed before the frame's height is fixed,
 * because its line count decides that height.
 */
#include "chart_panel.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <vector>

#include "chart_curves.h"

namespace velmora {

namespace {

// The cover painted over whatever the curves drew above the frame's top edge.
const QColor white(255, 255, 255);

// The frame's share of the surface's height that a panel of fixed height must leave, and the
// proportions of a frame whose surface grows with its panel.
constexpr double least_frame_share = 0.45;
// Used twice: to set the frame's height from its width when the surface fits its content, and to
// guess that height when deciding whether the turned title needs two lines.
constexpr double frame_aspect = 0.62;

// Each file and depth of the chart, in the order they joined it.
struct PanelEntry {
  // Points into what distinct_graphs returns, so an entry is valid only while the content lives.
  const ChartGraph* graph = nullptr;  // the last graph of this file and depth
  // True only on the first entry of a file, so the file's conditions are written once however many
  // depths it has.
  bool first_of_file = false;
};

// Files are matched by name, not by pointer. For graphs A at depth 1, A at depth 2 and B at depth
// 1, the flags come out true, false, true.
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

// Kind numbers follow curve_pen: 0 incident, 1 primary, 2 scatter, and anything else, meaning 3,
// the total.
QString kind_name(int kind) {
  switch (kind) {
    case 0:
      return ChartText::tr("Incident spectrum");
    case 1:
      return ChartText::tr("Primary photon");
    case 2:
      return ChartText::tr("Scattered photon");
    default:
      return ChartText::tr("Primary + Scatter");
  }
}

// Where the bands come from: the engine's standard deviations, the square root of each count, or both.
QString band_source(const ChartContent& content) {
  bool engine = false;
  bool poisson = false;
  // Each graph sets exactly one of the two flags, by whether its file carries sigmas. With no
  // graphs neither is set and the Poisson text is returned.
  for (const ChartGraph& graph : content.graphs) (graph.file->sigma ? engine : poisson) = true;
  if (engine && poisson) return ChartText::tr("from _sigma.csv where present, else √count");
  if (engine) return ChartText::tr("from the engine's _sigma.csv");
  return ChartText::tr("Poisson, √count");
}

// How the curves are scaled, in words.
QString scale_note(const ChartContent& content) {
  if (content.display.scale == ValueScale::fluence) {
    return ChartText::tr(
        "Fluence per keV at the counter per incident fluence: counts / (π (0.5 cm)² × 0.5 keV × "
        "photons/cm²)");
  }
  // all_of and none_of are both true for an empty list, but draw_panel_chart never gets this far
  // without graphs.
  const bool all = std::all_of(content.graphs.begin(), content.graphs.end(),
                               [](const ChartGraph& graph) { return graph.normalized; });
  const bool none = std::none_of(content.graphs.begin(), content.graphs.end(),
                                 [](const ChartGraph& graph) { return graph.normalized; });
  if (all) return ChartText::tr("Relative: each file divided by its own largest total (the count after its name)");
  // A single unnormalized graph gets a wording that depends on whether its depth_option is 0.
  if (none && content.graphs.size() == 1) {
    return content.graphs.front().depth_option == 0
               ? ChartText::tr("Relative: divided by the largest incident count (the count after the name)")
               : ChartText::tr("Relative: divided by the largest total at this depth (the count after the name)");
  }
  return ChartText::tr("Relative: each curve divided by the count after its name");
}

// Builds at most one row of kind samples plus the band sample, one row with the scale note, and
// one row per entry. Each row is a separate vector, so placement starts each row on a new line.
std::vector<PanelRow> panel_rows(const ChartContent& content, const ChartLook& look,
                                 const std::vector<PanelEntry>& entries) {
  const int entry_count = int(entries.size());
  std::vector<PanelRow> rows;

  PanelRow kinds;
  // Indexed by curve.kind, so kinds are expected within 0 ... 3. The samples then come out in kind
  // order, whatever the order of the graphs.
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
    // The band sample takes the incident kind's colour if any incident curve is drawn, else the
    // total kind's colour. An entry count of 1 makes the publication style pick the single-entry
    // colour.
    piece.shade = band_colour(look.style, kind_sample_pen(look.style, drawn[0] ? 0 : 3, 1).colour);
    piece.text = ChartText::tr("shaded: ±1 sd (%1)").arg(band_source(content));
    kinds.push_back(piece);
  }
  if (!kinds.empty()) rows.push_back(kinds);
  // The scale note is always present, has no sample, and has marker -1.
  rows.push_back({PanelPiece{PanelPiece::Sample::none, {}, {}, -1, scale_note(content), ChartItem::Role::legend}});

  for (const PanelEntry& entry : entries) {
    const ChartGraph& graph = *entry.graph;
    PanelPiece piece;
    piece.role = ChartItem::Role::header;
    // A single entry gets no line sample, because the kind samples already tell its curves apart.
    if (entry_count > 1) {
      piece.sample = PanelPiece::Sample::line;
      piece.pen = entry_sample_pen(look.style, graph.style_index, entry_count);
    }
    piece.text = graph_label(graph);
    if (content.display.scale == ValueScale::relative) {
      // In relative scale the divisor is appended, rounded to a whole number, e.g. "file ÷ 12345".
      piece.text += QString::fromUtf8(" ÷ ") + QString::number(graph_reference_count(graph), 'f', 0);
    }
    if (entry.first_of_file) piece.text += ": " + conditions_summary(graph.file->header_lines);
    rows.push_back({piece});
  }
  return rows;
}

}  // namespace

std::vector<PlacedPiece> place_panel_rows(const std::vector<PanelRow>& rows, const ChartLook& look, double width,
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
      // A piece is moved to a new line only when something already stands on the current one. At x
      // = 0 an overlong piece stays put and breaks inside itself. For example, with a width of
      // 300, x at 200 and a 150-pixel text, the piece starts a new line.
      if (x > 0 && x + lead + text_width(piece.text) > width) {
        ++line;
        x = 0;
      }
      const double indent = x + lead;
      // Breaks go between the parts of a list ("80 kV, 12°, ..."), and between words only in a
      // part longer than a line.
      QStringList words;
      // The comma taken off by the split is put back on the part before it. Empty text still
      // yields one empty part, so it takes a placed piece.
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
        // Greedy filling: words join the current line while it fits from the indent. A single word
        // wider than the line stands alone and runs past the edge.
        while (!words.isEmpty() && indent + text_width(text + ' ' + words.front()) <= width) {
          text += ' ' + words.takeFirst();
        }
        PlacedPiece at;
        at.piece = piece;
        at.piece.text = text;
        // Only the first chunk carries the sample and starts at x. Later chunks start at the
        // indent, under the text.
        at.with_sample = first && lead > 0;
        at.x = first ? x : indent;
        at.line = line;
        placed.push_back(at);
        // A new line is opened only while words remain, so the row's next piece follows on the
        // same line after piece_gap.
        if (!words.isEmpty()) ++line;
        x = indent + text_width(text) + piece_gap;
        first = false;
      }
    }
  }
  *line_count = line + 1;
  return placed;
}

// Pixels are turned into user units through chart.to_user, so the view must already be set. Line
// height comes from the height of "0" in the panel font.
void draw_panel_rows(Chart& chart, const std::vector<PlacedPiece>& placed, const ChartLook& look, double left,
                     double top) {
  const double line_height = Chart::text_size("0", look.panel_font).height();
  const double sample_gap = 0.5 * Chart::text_size("M", look.panel_font).width();
  auto user = [&chart](double x, double y) { return chart.to_user(QPointF(x, y)); };
  for (const PlacedPiece& at : placed) {
    chart.set_role(at.piece.role);
    const double line_top = top + at.line * line_height;
    double x = left + at.x;
    if (at.with_sample) {
      if (at.piece.sample == PanelPiece::Sample::line) {
        chart.set_line_width(look.curve_width);
        // A line sample is drawn across the middle of its line.
        const double y = line_top + line_height / 2;
        chart.polyline(QPolygonF{user(x, y), user(x + look.sample_length, y)}, at.piece.pen.colour, at.piece.pen.style);
        if (at.piece.marker >= 0) {
          draw_marker(chart, user(x + look.sample_length / 2, y), marker_radius(look), at.piece.marker,
                      at.piece.pen.colour);
        }
      } else {
        // A shade sample fills the band from 0.2 to 0.8 of the line's height.
        const QPointF corner = user(x, line_top + 0.2 * line_height);
        const QPointF opposite = user(x + look.sample_length, line_top + 0.8 * line_height);
        chart.filled_rectangle(corner.x(), corner.y(), opposite.x(), opposite.y(), at.piece.shade);
      }
      // This advance, sample_length plus half an em, mirrors sample_width in place_panel_rows, so
      // the text lands where its width was reckoned.
      x += look.sample_length + sample_gap;
    }
    const QPointF text_at = user(x, line_top);
    chart.text(text_at.x(), text_at.y(), at.piece.text, look.panel_font, look.foreground);
  }
}

namespace {

// The texts around the frame: the tick labels and the axis titles.
struct AxisTexts {
  bool stacked = false;  // the screen's title in lines beside the axis (relative scale), else turned
  // Either the rounded top value of the data or 1.
  double value_top = 1;  // the value the frame's top is labelled with
  double value_step = 0.5;
  QStringList value_labels;
  // The widest value label, which sets the left margin.
  double value_label_width = 0;  // pixels
  QStringList title_lines;       // the stacked lines, or the turned title in one or two lines
  // The widest stacked title line, which sets the left margin when the title is stacked.
  double stacked_width = 0;      // pixels
  double energy_step = 100;
  QStringList energy_labels;
  QString energy_title;
};

// The screen's relative axis is labelled as a share of the frame (0.0, 0.5, 1.0), its title
// stacked with the magnification under it; every other axis with round values of what is
// plotted and a turned title with its unit.
AxisTexts axis_texts(const ChartContent& content, const ChartLook& look) {
  // The title is stacked only for the screen style in relative scale, and then the axis runs from
  // 0 to 1 in steps of 0.5.
  AxisTexts texts;
  const bool screen = look.style == FigureStyle::screen;
  const bool fluence = content.display.scale == ValueScale::fluence;
  texts.stacked = screen && !fluence;
  const double top_value = frame_top_value(content);
  // !(x > 0) also catches NaN, so a bad or zero top falls back to 1.
  texts.value_top = texts.stacked || !(top_value > 0) ? 1.0 : top_value;
  texts.value_step = texts.stacked ? 0.5 : round_step(texts.value_top);
  // The tolerance keeps the top label despite rounding. For a top of 0.8, round_step gives 0.1, so
  // the labels run 0.0 ... 0.8, nine of them, with one decimal.
  for (int k = 0; k * texts.value_step <= texts.value_top * (1 + 1e-9); ++k) {
    texts.value_labels << (texts.stacked ? QString::number(k * texts.value_step, 'f', 1)
                                         : tick_text(k * texts.value_step, texts.value_step));
  }
  for (const QString& label : texts.value_labels) {
    texts.value_label_width = std::max(texts.value_label_width, Chart::text_size(label, look.axis_font).width());
  }
  if (texts.stacked) {
    texts.title_lines = screen_vertical_title_lines();
    const QString mark = magnification_mark(content.display.vertical_factor);
    // For a factor of 1 the mark is empty and the four title lines stand alone.
    if (!mark.isEmpty()) texts.title_lines << mark;
    for (const QString& line : texts.title_lines) {
      texts.stacked_width = std::max(texts.stacked_width, Chart::text_size(line, look.title_font).width());
    }
  } else {
    texts.title_lines = QStringList{fluence ? ChartText::tr("Fluence per keV / incident fluence (1/keV)")
                                            : ChartText::tr("Relative photon fluence per 0.5 keV")};
  }
  const double axis_kev = content_axis_kev(content);
  // On a 300 keV axis the screen steps by 100 (0, 100, 200, 300), while publication uses
  // round_step(300) = 50, giving seven labels.
  texts.energy_step = screen ? screen_energy_label_step(axis_kev) : round_step(axis_kev);
  for (int k = 0; k * texts.energy_step <= axis_kev + 1e-9; ++k) {
    texts.energy_labels << QString::number(k * texts.energy_step, 'g', 6);
  }
  texts.energy_title = screen ? screen_energy_title() : ChartText::tr("Photon energy (keV)");
  return texts;
}

// A turned title longer than the frame is likely to be high goes on two lines.
void break_turned_title(AxisTexts& texts, const ChartLook& look, double likely_frame_height) {
  // value(0) yields an empty title for an empty list.
  const QString title = texts.title_lines.value(0);
  if (texts.stacked || Chart::text_size(title, look.title_font).width() <= likely_frame_height) return;
  const qsizetype middle = title.size() / 2;
  qsizetype cut = title.lastIndexOf(' ', middle);
  const qsizetype after = title.indexOf(' ', middle);
  // Picks the space nearest the middle and keeps the earlier one on a tie. For "Relative photon
  // fluence per 0.5 keV" (35 characters, middle 17) the spaces at 15 and 23 are 2 and 6 away,
  // giving "Relative photon" / "fluence per 0.5 keV". A title without spaces, or with a space only
  // at index 0, stays on one line.
  if (cut < 0 || (after >= 0 && after - middle < middle - cut)) cut = after;
  if (cut > 0) texts.title_lines = QStringList{title.left(cut), title.mid(cut + 1)};
}

// Where the frame and the panel lie on the surface, in pixels, and the user units of a pixel.
struct Layout {
  double surface_width = 0;
  double pad = 0;
  double axis_line = 0;
  double title_line = 0;
  double panel_line = 0;
  double left = 0;  // the frame's left edge
  double top = 0;   // the frame's top edge
  double frame_width = 0;
  double frame_height = 0;
  double below = 0;  // from the frame's bottom edge to the panel
  double frame_bottom() const { return top + frame_height; }
  // Maps pixel x = left to 0 and left + frame_width to frame_right.
  double ux(double px) const { return (px - left) * frame_right / frame_width; }
  // Maps pixel y = top to frame_top and the frame's bottom to 0. It divides by frame_height, so it
  // works only after draw_panel_chart has set that.
  double uy(double py) const { return frame_top - (py - top) * frame_top / frame_height; }
};

// The margins around the frame for the texts, and the panel's place below them.
Layout margins(AxisTexts& texts, const ChartLook& look, const QSize& surface, bool fit_height) {
  // Leaves frame_height at 0. Takes texts by reference because the turned title may be split here.
  Layout layout;
  layout.surface_width = surface.width();
  layout.axis_line = Chart::text_size("0", look.axis_font).height();
  layout.title_line = Chart::text_size("0", look.title_font).height();
  layout.panel_line = Chart::text_size("0", look.panel_font).height();
  layout.pad = 0.25 * layout.axis_line;
  const double last_label_width = Chart::text_size(texts.energy_labels.back(), look.axis_font).width();
  // The screen style keeps a fixed share of the surface's width on the right. Otherwise the right
  // margin is half the last energy label plus the pad, so that label, centred on the frame's right
  // edge, stays on the surface.
  const double right = std::max(look.style == FigureStyle::screen ? layout.surface_width * 100 / 6800 : 0.0,
                                0.5 * last_label_width + layout.pad);
  const double labels = texts.value_label_width + 0.4 * layout.axis_line;
  auto turned_left = [&](qsizetype lines) {
    return layout.pad + double(lines) * layout.title_line + 0.5 * layout.title_line + labels;
  };
  // The title is broken before the left edge is set, because the left margin grows with the number
  // of title lines. The likely frame height assumes a one-line title.
  break_turned_title(texts, look,
                     fit_height ? frame_aspect * (layout.surface_width - turned_left(1) - right)
                                : least_frame_share * surface.height());
  // Beside the stacked title, the labels stand clear of it.
  layout.left = texts.stacked ? layout.pad + texts.stacked_width + 0.4 * layout.axis_line + labels
                              : turned_left(texts.title_lines.size());
  layout.top = 0.5 * layout.axis_line + layout.pad;
  // Matches draw_axis_texts: a 0.15-line gap, a line of energy labels and a line for the energy
  // title, then half a panel line before the panel.
  layout.below = 0.15 * layout.axis_line + layout.axis_line + layout.title_line + 0.5 * layout.panel_line;
  layout.frame_width = layout.surface_width - layout.left - right;
  return layout;
}

// Grid lines at the frame's edges are skipped (k starts at 1, and a tolerance stops before
// axis_kev), because the frame rectangle draws them.
void draw_grid(Chart& chart, const AxisTexts& texts, const ChartLook& look, const Layout& layout, double axis_kev) {
  chart.set_role(ChartItem::Role::frame);
  chart.set_line_width(look.grid_width);
  if (look.style == FigureStyle::screen) {
    // The screen's grid lines at half the label step, tick marks at a tenth of it.
    const double grid_step = texts.energy_step / 2;
    const double tick_step = grid_step / 5;
    // The result is negative: ten pixels expressed in user units, measured downward. Marks
    // therefore run from the bottom edge up and from the top edge down, inside the frame. On a 300
    // keV axis the grid falls at 50 ... 250 and the ticks at every 10 keV.
    const double tick_length = layout.uy(layout.top + 10) - frame_top;
    for (int k = 1; k * grid_step < axis_kev - 1e-9; ++k) {
      const double x = energy_x(k * grid_step, axis_kev);
      chart.line(x, 0, x, frame_top, look.grid);
    }
    for (int k = 1; k * tick_step < axis_kev - 1e-9; ++k) {
      const double x = energy_x(k * tick_step, axis_kev);
      chart.line(x, 0, x, -tick_length, look.grid);
      chart.line(x, frame_top, x, frame_top + tick_length, look.grid);
    }
  } else {
    for (int k = 1; k * texts.energy_step < axis_kev - 1e-9; ++k) {
      const double x = energy_x(k * texts.energy_step, axis_kev);
      chart.line(x, 0, x, frame_top, look.grid);
    }
  }
  // The stacked axis gets lines at every tenth of the frame, while its labels stay 0.5 apart.
  const double value_step = texts.stacked ? 0.1 : texts.value_step;
  for (int k = 1; k * value_step < texts.value_top * (1 - 1e-9); ++k) {
    const double y = frame_top * k * value_step / texts.value_top;
    chart.line(0, y, frame_right, y, look.grid);
  }
}

// The bands under all curves, then the curves.
void draw_data(Chart& chart, const ChartContent& content, const ChartLook& look, double axis_kev, int entries) {
  // Two passes, so every band lies beneath every curve. A graph whose divisor is 0 is skipped in
  // both passes.
  chart.set_role(ChartItem::Role::data);
  for (const bool bands : {true, false}) {
    if (bands && !content.display.bands) continue;
    chart.set_line_width(look.curve_width);
    for (const ChartGraph& graph : content.graphs) {
      const double divisor = graph_scale(content, graph).divisor;
      if (divisor == 0) continue;
      for (const GraphCurve& curve : graph_curves(graph)) {
        // The entry count chooses the publication scheme: kind colours for one entry, a palette
        // colour per entry for several.
        const CurvePen pen = curve_pen(look.style, curve.kind, graph.style_index, entries);
        if (bands) {
          draw_band(chart, curve, graph_rows(graph), divisor, axis_kev, band_colour(look.style, pen.colour));
        } else {
          draw_curve(chart, curve, graph_rows(graph), divisor, axis_kev, pen.colour, pen.style, false);
        }
      }
    }
  }
}

void draw_axis_texts(Chart& chart, const AxisTexts& texts, const ChartLook& look, const Layout& layout,
                     double axis_kev) {
  chart.set_role(ChartItem::Role::frame);
  const double labels_top = layout.frame_bottom() + 0.15 * layout.axis_line;
  for (int k = 0; k < texts.energy_labels.size(); ++k) {
    const double width = Chart::text_size(texts.energy_labels[k], look.axis_font).width();
    const double centre = layout.left + layout.frame_width * k * texts.energy_step / axis_kev;
    // Each energy label is centred on its tick, then clamped so the first and last labels stay
    // within the surface's width.
    const double x = std::clamp(centre - width / 2, 0.0, layout.surface_width - width);
    chart.text(layout.ux(x), layout.uy(labels_top), texts.energy_labels[k], look.axis_font, look.foreground);
  }
  const double title_width = Chart::text_size(texts.energy_title, look.title_font).width();
  // Centred under the frame, one axis line below the top of the labels.
  chart.text(layout.ux(layout.left + (layout.frame_width - title_width) / 2), layout.uy(labels_top + layout.axis_line),
             texts.energy_title, look.title_font, look.foreground);
  for (int k = 0; k < texts.value_labels.size(); ++k) {
    const double width = Chart::text_size(texts.value_labels[k], look.axis_font).width();
    const double y = layout.frame_bottom() - layout.frame_height * k * texts.value_step / texts.value_top;
    // Right-aligned 0.4 of a line left of the frame, and raised half a line so the label centres
    // on its value.
    chart.text(layout.ux(layout.left - 0.4 * layout.axis_line - width), layout.uy(y - layout.axis_line / 2),
               texts.value_labels[k], look.axis_font, look.foreground);
  }
  for (int k = 0; k < texts.title_lines.size(); ++k) {
    const QString& line = texts.title_lines[k];
    if (texts.stacked) {
      // Stacked lines start 15 % of the frame's height down, one title line apart, at the left
      // pad.
      const double y = layout.top + 0.15 * layout.frame_height + k * layout.title_line;
      chart.text(layout.ux(layout.pad), layout.uy(y), line, look.title_font, look.foreground);
    } else {
      const double width = Chart::text_size(line, look.title_font).width();
      // Each turned line stands one title line further right, offset by half its width so it
      // centres on the frame's height.
      chart.text(layout.ux(layout.pad + k * layout.title_line),
                 layout.uy(layout.top + layout.frame_height / 2 + width / 2), line, look.title_font, look.foreground,
                 90);
    }
  }
}

}  // namespace

void draw_panel_chart(Chart& chart, const ChartContent& content, const ChartLook& look, bool fit_height) {
  // Cleared first, so every early return leaves an empty chart.
  chart.clear();
  QSize surface = chart.surface_size();
  if (surface.isEmpty() || content.graphs.empty()) return;
  const double axis_kev = content_axis_kev(content);
  const std::vector<PanelEntry> entries = panel_entries(content);
  AxisTexts texts = axis_texts(content, look);
  Layout layout = margins(texts, look, surface, fit_height);

  int line_count = 0;
  std::vector<PlacedPiece> placed =
      place_panel_rows(panel_rows(content, look, entries), look, layout.surface_width - 2 * layout.pad, &line_count);
  const double panel_room = layout.below + layout.pad;
  if (fit_height) {
    layout.frame_height = frame_aspect * layout.frame_width;
    // The surface is grown or shrunk to the frame plus the whole panel and set again with the
    // chart's own font.
    surface.setHeight(int(std::ceil(layout.top + layout.frame_height + panel_room + line_count * layout.panel_line)));
    chart.set_surface(surface, chart.font());
  } else {
    // The panel's last lines give way to a frame of at least its share of the surface.
    const double room = surface.height() * (1 - least_frame_share) - layout.top - panel_room;
    const int fitting = std::max(1, int(room / layout.panel_line));
    if (line_count > fitting) {
      const int shown = fitting - 1;
      std::erase_if(placed, [&](const PlacedPiece& piece) { return piece.line >= shown; });
      PlacedPiece more;
      more.piece.text = ChartText::tr("(legend lines left out: %1)").arg(line_count - shown);
      more.piece.role = ChartItem::Role::header;
      more.line = shown;
      placed.push_back(more);
      line_count = fitting;
    }
    layout.frame_height = surface.height() - layout.top - panel_room - line_count * layout.panel_line;
  }
  // A surface too small for any frame draws nothing further.
  if (layout.frame_width <= 0 || layout.frame_height <= 0) return;

  // The view: the frame (0 ... 6000, 0 ... 1000) at its place on the surface.
  chart.set_view({layout.ux(0), layout.uy(0), layout.ux(surface.width()) - layout.ux(0),
                  layout.uy(surface.height()) - layout.uy(0)});
  draw_grid(chart, texts, look, layout, axis_kev);
  draw_data(chart, content, look, axis_kev, int(entries.size()));
  // What a curve drew above the frame goes; then the frame.
  chart.set_role(ChartItem::Role::frame);
  // Drawn after the data and before the frame line, so the cover hides anything above the frame
  // without hiding the frame's edge.
  chart.filled_rectangle(0, frame_top, frame_right, chart.view().top, white);
  chart.set_line_width(look.frame_width);
  chart.rectangle(0, 0, frame_right, frame_top, look.foreground);
  draw_axis_texts(chart, texts, look, layout, axis_kev);
  draw_panel_rows(chart, placed, look, layout.pad, layout.frame_bottom() + layout.below);

  // Records the axis and each entry's key, label and style index, in entry order.
  chart.state().axis_kev = axis_kev;
  for (const PanelEntry& entry : entries) {
    chart.state().entries.push_back({graph_key(*entry.graph), graph_label(*entry.graph), entry.graph->style_index});
  }
}

}  // namespace velmora
