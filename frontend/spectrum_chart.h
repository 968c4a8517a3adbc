// The spectrum chart of the viewer: graphs of results files drawn onto a chart (or the preview
// of a file's condition lines), drawn again whenever the way they are shown changes, the same
// chart as a figure in a chosen style, and the read-out of a point of it.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "chart.h"
#include "chart_content.h"
#include "chart_style.h"
#include "results_reader.h"

namespace velmora {

// Plot settings of the whole program (owned by the application flow, lent to the viewer).
struct PlotSettings {
  int plot_drawn = 0;            // 1 once a graph has been drawn
  int normalize_on = 0;          // "Normalize" ON = 1, OFF = 0
  double vertical_factor = 1.0;  // 1.0, 0.5, 0.25 for the scales "1.0", "2.0", "4.0"
  double plot_normaliser = 0;    // the divisor of the last drawn graph: its count at the frame's top
  double fluence_at_top = 0;     // on the fluence scale, the value at the frame's top (1/keV); else 0
};

// Values the viewer window keeps for its plot while it is loaded.
struct PlotWindowValues {
  QStringList header_lines;  // the condition lines of the file last previewed or read
  QString legend_title;
  double max_total_all_depths = 0;
  int plot_depth_index = 0;  // 1 ... 6 of the last depth graph
};

// What "Graph draw" is asked to draw: a file, the viewer's options and check boxes, and how the
// chart shows its graphs (the vertical magnification comes from the plot settings).
struct GraphChoice {
  std::shared_ptr<const PlottedFile> file;
  int depth_option = 0;  // 0 "Incident", 1 ... 6 the depths 0, 2, 5, 10, 15, 20 cm
  bool primary = true;
  bool scatter = true;
  bool total = true;
  bool bands = false;
  EnergyAxis axis = EnergyAxis::full;
  ValueScale scale = ValueScale::relative;
};

// "Graph draw": a fresh chart unless normalisation is on over an existing one, then the graph of
// the choice. With normalisation on every further file or depth gets a line style of its own.
// The chart is then drawn from everything it holds, in the screen's layout: one file on the
// 300 keV axis on the relative scale as the viewer always drew it (the condition lines and the
// legend in the frame's upper right); any other chart with its condition lines and legend in a
// panel below the frame, off the data. Sets the settings' divisor of the last graph.
void draw_graph(Chart& chart, PlotSettings& settings, PlotWindowValues& values, const GraphChoice& choice);

// Shows the chart's graphs with another axis, scale, bands or magnification at once; false (and
// nothing changes) when the chart holds no graph.
bool redraw_chart(Chart& chart, const ChartDisplay& display, PlotSettings& settings);

// With "Read and draw over the chart": every graph of the chart scaled to its file's largest
// total, as the graphs drawn over it are.
void normalize_all_graphs(Chart& chart, PlotSettings& settings);

// The chart the viewer draws for files on a surface of the given size: the first file with
// "Graph draw" (normalisation off), the others with "Read and draw over the chart", all with
// `choice`'s depth, kinds and display (its file is not used).
Chart chart_of_files(const std::vector<std::shared_ptr<const PlottedFile>>& files, const GraphChoice& choice,
                     const QSize& surface);

// Whether the chart's graphs are shown in the screen's own layout (see draw_graph).
bool screen_layout(const ChartContent& content);

// The chart as a figure in a style, laid out with its text off the data: the screen style at the
// shown chart's size, the publication style one column wide (its height follows the legend). A
// chart without graphs (empty, or a preview) is its own figure.
Chart figure_chart(const Chart& shown, FigureStyle style);

// The preview: the condition lines from the frame's top edge down, on a cleared chart.
void print_preview(Chart& chart, const QStringList& header_lines);

// Text3: the normaliser of the last graph without the vertical magnification, as a whole number;
// on the fluence scale the value at the frame's top without the magnification.
QString normaliser_text(const PlotSettings& settings);

// The read-out at a point in user units.
struct ReadOut {
  enum class Kind { none, inside, outside };  // none: nothing drawn yet, nothing changes
  Kind kind = Kind::none;
  int bin = 0;
  bool has_value = false;  // false when the normaliser is 0
  double height = 0;       // user units of the value at the bin
  QString energy_text;     // Text1
  QString value_text;      // Text2: relative to the frame's top; on the fluence scale in 1/keV
};
// `axis_kev` is the energy at the frame's right edge of the chart drawn.
ReadOut read_out(double x, double y, const LoadedResults& data, const PlotSettings& settings,
                 const PlotWindowValues& values, bool incident_selected, double axis_kev = full_axis_kev);

}  // namespace velmora
