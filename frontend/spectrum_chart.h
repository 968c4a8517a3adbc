// The spectrum chart of the viewer: a graph of the loaded counts (or the preview of a file's
// condition lines) drawn onto a chart, and the read-out of a point of it.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "chart.h"
#include "results_reader.h"

namespace velmora {

// The data frame in user units: the energy axis from x = 0 to frame_right, the relative value
// 0 ... 1 from y = 0 to frame_top.
inline constexpr double frame_right = 6000;
inline constexpr double frame_top = 1000;

// Plot settings of the whole program (owned by the application flow, lent to the viewer).
struct PlotSettings {
  int plot_drawn = 0;            // 1 once a graph has been drawn
  int normalize_on = 0;          // "Normalize" ON = 1, OFF = 0
  double vertical_factor = 1.0;  // 1.0, 0.5, 0.25 for the scales "1.0", "2.0", "4.0"
  double plot_normaliser = 0;    // the divisor of the last drawn graph
};

// Values the viewer window keeps for its plot while it is loaded.
struct PlotWindowValues {
  QStringList header_lines;  // the condition lines of the file last previewed or read
  QString legend_title;
  double max_total_all_depths = 0;
  int plot_depth_index = 0;  // 1 ... 6 of the last depth graph
};

// The energy axis for a tube voltage: rounded up to the next 10 keV, within 10 ... 300 keV.
double axis_for_tube_voltage(double tube_voltage_kv);

// What the viewer's options and check boxes ask for.
struct GraphChoice {
  int depth_option = 0;  // 0 "Incident", 1 ... 6 the depths 0, 2, 5, 10, 15, 20 cm
  bool primary = true;
  bool scatter = true;
  bool total = true;
  bool bands = false;                    // shade plus/minus one standard deviation around each curve
  const LoadedResults* sigma = nullptr;  // the standard deviations; null: the square root of the count
  QString file_label;                    // names the curves in the comparison legend
  double axis_kev = full_axis_kev;       // the energy axis of a fresh chart
};

// "Graph draw": a fresh chart unless normalisation is on over an existing one, then the curves
// of the choice, the clipping strip, the legend, the header block and (normalisation off) the title.
// Around these: the uncertainty bands, the magnification mark, and with normalisation on the
// comparison legend, where every further file or depth drawn gets a line style of its own.
void draw_graph(Chart& chart, const LoadedResults& data, PlotSettings& settings, PlotWindowValues& values,
                const GraphChoice& choice);

// The preview: the condition lines from the frame's top edge down, on a cleared chart.
void print_preview(Chart& chart, const QStringList& header_lines);

// The mark beside the vertical axis title for the vertical scales drawn ("x2", "x4", "x1/x2"),
// empty when every graph was drawn unmagnified.
QString magnification_mark(const std::vector<double>& vertical_factors);

// Text3: the normaliser of the last graph without the vertical magnification, as a whole number.
QString normaliser_text(const PlotSettings& settings);

// The read-out at a point in user units.
struct ReadOut {
  enum class Kind { none, inside, outside };  // none: nothing drawn yet, nothing changes
  Kind kind = Kind::none;
  int bin = 0;
  bool has_value = false;  // false when the normaliser is 0
  double height = 0;       // user units of the value at the bin
  QString energy_text;     // Text1
  QString value_text;      // Text2
};
// `axis_kev` is the energy at the frame's right edge of the chart drawn.
ReadOut read_out(double x, double y, const LoadedResults& data, const PlotSettings& settings,
                 const PlotWindowValues& values, bool incident_selected, double axis_kev = full_axis_kev);

}  // namespace velmora
