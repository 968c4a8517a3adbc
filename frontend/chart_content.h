// What a spectrum chart shows, kept apart from its pixels: the results files drawn, each graph
// (a file, a depth, the kinds) and how the chart shows them (energy axis, value scale, bands,
// magnification). A chart is drawn anew from its content whenever one of these changes, for
// the screen or for a figure in any style and size; the plotted numbers come from here too.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "chart.h"
#include "results_reader.h"

namespace velmora {

// The data frame in user units: the energy axis from x = 0 to frame_right, the relative value
// 0 ... 1 from y = 0 to frame_top.
inline constexpr double frame_right = 6000;
inline constexpr double frame_top = 1000;

// A results file as the chart keeps it: the rows, their standard deviations and the conditions.
struct PlottedFile {
  QString name;              // the file's name, for legends and the plotted numbers
  QStringList header_lines;  // its ten condition lines
  LoadedResults rows;
  std::shared_ptr<const LoadedResults> sigma;  // from its _sigma.csv; null: the square root of each count
  double max_total_all_depths = 0;
  double tube_voltage_kv = 0;  // from its conditions, else half its row count
};

// A file read whole, with its standard deviations (if any), as a chart keeps it.
std::shared_ptr<const PlottedFile> plotted_file(const QString& name, const ResultsFileContent& content,
                                                const LoadedResults* sigma);

// One "Graph draw": a file, the incident spectrum or a depth, and the kinds checked.
struct ChartGraph {
  std::shared_ptr<const PlottedFile> file;
  int depth_option = 0;  // 0 the incident spectrum, 1 ... 6 the depths 0, 2, 5, 10, 15, 20 cm
  bool primary = true;
  bool scatter = true;
  bool total = true;
  bool normalized = false;  // drawn with "Normalize" ON: scaled to the file's largest total
  int style_index = 0;      // which file and depth of the chart it is (its line style)
};

enum class EnergyAxis { full, tube_voltage };  // up to 300 keV, or to the highest tube voltage drawn
enum class ValueScale { relative, fluence };   // see graph_divisor

// How the chart shows its graphs; a change redraws every graph.
struct ChartDisplay {
  EnergyAxis axis = EnergyAxis::full;
  ValueScale scale = ValueScale::relative;
  bool bands = false;            // plus/minus one standard deviation around each curve
  double vertical_factor = 1.0;  // 1.0, 0.5, 0.25 for the vertical scales "1.0", "2.0", "4.0"
};

struct ChartContent {
  std::vector<ChartGraph> graphs;  // in the order drawn; graphs after the first were drawn with "Normalize" ON
  ChartDisplay display;
};

// The energy axis for a tube voltage: rounded up to the next 10 keV, within 10 ... 300 keV.
double axis_for_tube_voltage(double tube_voltage_kv);
// The energy at the frame's right edge: 300 keV, or the axis of the highest tube voltage drawn.
double content_axis_kev(const ChartContent& content);

// Each file and depth of a chart once, in the order they joined it, by the graph last drawn of it.
std::vector<const ChartGraph*> distinct_graphs(const ChartContent& content);

// Whether every graph was drawn from one file, which the condition lines then describe.
bool single_file(const ChartContent& content);

// What a count at bin n of a graph is plotted as, and at which count of the graph the frame's top
// stands (the divisor; the vertical magnification included, so that a magnified curve reaches
// past the frame's top).
//  relative: the count over the graph's largest total (with "Normalize" ON the file's largest
//            total over all depths, else the largest total at its depth or the largest incident
//            count), so the frame's top is 1 / magnification;
//  fluence:  the fluence per keV per unit incident fluence: the count (photon flights through
//            the counter's cross-section pi r^2, r = 0.5 cm, in a 0.5 keV bin) over pi r^2, the bin
//            width and the run's photons/cm2, in 1/keV; one scale for every graph, so the frame's
//            top is a round value above the largest total (or incident count) drawn, over the
//            magnification.
struct GraphScale {
  double per_count = 0;  // the plotted value of one count
  double divisor = 0;    // the count at the frame's top; 0 when nothing can be drawn
};
// The fluence per keV per unit incident fluence that one count of the file stands for; nothing
// when its conditions do not state a positive fluence.
std::optional<double> fluence_per_count(const PlottedFile& file);
// The largest total of a graph's depth (or the largest incident count), and the largest count it
// is scaled to on the relative scale (before magnification): the same, or with "Normalize" ON
// its file's largest total over all depths.
double graph_largest_count(const ChartGraph& graph);
double graph_reference_count(const ChartGraph& graph);
// The value at the frame's top (1 / magnification on the relative scale).
double frame_top_value(const ChartContent& content);
GraphScale graph_scale(const ChartContent& content, const ChartGraph& graph);

// One curve of a graph: its kind (0 incident, 1 primary, 2 scatter, 3 total), its counts per bin
// and one standard deviation of each (from the file's _sigma.csv, else the square root).
struct GraphCurve {
  int kind = 0;
  const std::array<double, max_loaded_rows + 1>* counts = nullptr;
  const std::array<double, max_loaded_rows + 1>* deviations = nullptr;  // null: the square root
  double sd(int n) const;
};
// The curves a graph draws: the incident spectrum, or the checked kinds of its depth.
std::vector<GraphCurve> graph_curves(const ChartGraph& graph);
int graph_rows(const ChartGraph& graph);

// Labels: "0 cm", "incident"; "run1.csv, 10 cm"; the kind's name in legends and tables.
QString depth_label(int depth_option);
QString graph_label(const ChartGraph& graph);
// What tells one file and depth of a chart from another.
QString graph_key(const ChartGraph& graph);
QString kind_key(int kind);  // "incident", "primary", "scatter", "total"

// The conditions of a file in one line: tube voltage, target angle, filtration, field, formula,
// rectification, phantom and fluence ("80 kV, 12°, 2.5 mm Al eq. + 2 mm Al + 0.2 mm Cu, ...").
// A line that does not say what its place expects is given as it stands.
QString conditions_summary(const QStringList& header_lines);

}  // namespace velmora
