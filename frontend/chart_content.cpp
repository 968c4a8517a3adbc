/*
 * Builds and queries what a spectrum chart shows, apart from its pixels. plotted_file copies a
 * read results file into the form a chart keeps; the free functions then derive, from a
 * ChartContent passed in, the energy axis, each file and depth once, each graph's scale and
 * curves, and the labels and condition line shown with them. graph_scale rests on
 * fluence_per_count and frame_top_value. frame_top_value scans every graph's largest count, so on
 * the fluence scale all graphs share one frame top. No state is kept between calls.
 */
#include "chart_content.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "chart_style.h"

namespace velmora {

namespace {

namespace common = drevik::common;

// A number as short as it reads: 2.5, 0.2, 30000.
QString plain_number(double value) { return QString::number(value, 'g', 10); }

}  // namespace

std::shared_ptr<const PlottedFile> plotted_file(const QString& name, const ResultsFileContent& content,
                                                const LoadedResults* sigma) {
  auto file = std::make_shared<PlottedFile>();
  file->name = name;
  file->header_lines = content.header_lines;
  file->rows = content.rows;
  // The deviations are copied into an object the plotted file shares, so it no longer needs the
  // caller's LoadedResults.
  if (sigma != nullptr) file->sigma = std::make_shared<const LoadedResults>(*sigma);
  file->max_total_all_depths = content.max_total_all_depths;
  // Each row is a 0.5 keV bin, so half the row count is the top energy the rows reach: 160 rows
  // without a stated voltage give 80 kV.
  file->tube_voltage_kv = tube_voltage_kv(content.header_lines).value_or(content.rows.loaded_row_count / 2.0);
  return file;
}

double axis_for_tube_voltage(double tube_voltage_kv) {
  // The negated test also sends zero, negative and NaN voltages to the full 300 keV axis.
  if (!(tube_voltage_kv > 0)) return full_axis_kev;
  // For 80 kV, ceil(8 − 1e-9) = 8 gives 80 keV; for 81 kV, ceil(8.1) = 9 gives 90 keV. The tiny
  // offset keeps a value a hair above a multiple of ten from rising a whole step.
  return std::clamp(std::ceil(tube_voltage_kv / 10 - 1e-9) * 10, 10.0, full_axis_kev);
}

double content_axis_kev(const ChartContent& content) {
  // An empty chart has no tube voltage, so it keeps the full axis like an explicit full setting.
  if (content.display.axis == EnergyAxis::full || content.graphs.empty()) return full_axis_kev;
  double highest = 0;
  for (const ChartGraph& graph : content.graphs) highest = std::max(highest, graph.file->tube_voltage_kv);
  return axis_for_tube_voltage(highest);
}

std::vector<const ChartGraph*> distinct_graphs(const ChartContent& content) {
  std::vector<const ChartGraph*> distinct;
  for (const ChartGraph& graph : content.graphs) {
    const auto same = std::find_if(distinct.begin(), distinct.end(),
                                   [&](const ChartGraph* known) { return graph_key(*known) == graph_key(graph); });
    // A later graph with the same key takes the earlier one's place. The list keeps
    // first-appearance order but points at the latest drawing.
    if (same != distinct.end()) {
      *same = &graph;
    } else {
      distinct.push_back(&graph);
    }
  }
  return distinct;
}

bool single_file(const ChartContent& content) {
  // all_of on an empty vector returns true without calling the lambda, so front() is never reached
  // for an empty chart.
  return std::all_of(content.graphs.begin(), content.graphs.end(),
                     [&](const ChartGraph& graph) { return graph.file == content.graphs.front().file; });
}

std::optional<double> fluence_per_count(const PlottedFile& file) {
  const std::optional<double> photons_per_cm2 = stated_conditions(file.header_lines).photons_per_cm2;
  // Missing, zero, negative or NaN fluence yields nothing, and graph_scale then leaves the divisor
  // at 0.
  if (!photons_per_cm2 || !(*photons_per_cm2 > 0)) return std::nullopt;
  const double cross_section_cm2 = std::numbers::pi * common::kCounterRadiusCm * common::kCounterRadiusCm;
  // One count is one photon through πr² in one energy bin, so it stands for 1 / (πr² · bin width ·
  // photons per cm²).
  return 1.0 / (cross_section_cm2 * common::kEnergyBinWidthKev * *photons_per_cm2);
}

// The clamp keeps loops over bins 1 … rows inside arrays of max_loaded_rows + 1 entries; a
// negative count gives no rows.
int graph_rows(const ChartGraph& graph) { return std::clamp(graph.file->rows.loaded_row_count, 0, max_loaded_rows); }

double graph_reference_count(const ChartGraph& graph) {
  return graph.normalized ? graph.file->max_total_all_depths : graph_largest_count(graph);
}

double graph_largest_count(const ChartGraph& graph) {
  const LoadedResults& rows = graph.file->rows;
  // Index 3 is the total kind, so the largest total is used for a depth and the incident counts
  // for option 0.
  const auto& counts =
      graph.depth_option == 0 ? rows.loaded_incident : rows.loaded_tally[size_t(graph.depth_option)][3];
  double largest = 0;
  // Bins start at 1; entry 0 of each array is never read.
  for (int n = 1; n <= graph_rows(graph); ++n) largest = std::max(largest, counts[size_t(n)]);
  return largest;
}

double frame_top_value(const ChartContent& content) {
  const double factor = content.display.vertical_factor;
  if (content.display.scale == ValueScale::relative) return factor;
  double largest = 0;
  for (const ChartGraph& graph : content.graphs) {
    // A file without a usable fluence contributes 0 and cannot raise the shared top.
    largest = std::max(largest, graph_largest_count(graph) * fluence_per_count(*graph.file).value_or(0));
  }
  return rounded_top(largest) * factor;
}

GraphScale graph_scale(const ChartContent& content, const ChartGraph& graph) {
  GraphScale scale;
  const double reference = graph_reference_count(graph);
  if (content.display.scale == ValueScale::relative) {
    if (!(reference > 0)) return scale;
    scale.per_count = 1 / reference;
    // Reference 2000 counts with factor 0.5 gives divisor 1000. A count of 1000 then plots at 1000
    // · 1000 / 1000 = frame_top, the relative value 0.5.
    scale.divisor = reference * content.display.vertical_factor;
    return scale;
  }
  const std::optional<double> per_count = fluence_per_count(*graph.file);
  const double top = frame_top_value(content);
  if (!per_count || !(top > 0)) return scale;
  scale.per_count = *per_count;
  // Dividing the frame's top value by the value of one count turns it back into the count that
  // reaches the top.
  scale.divisor = top / *per_count;
  return scale;
}

double GraphCurve::sd(int n) const {
  // A stated deviation is taken by magnitude; without one, the square root of the count is used,
  // with negative counts treated as zero.
  return deviations != nullptr ? std::abs((*deviations)[size_t(n)]) : std::sqrt(std::max(0.0, (*counts)[size_t(n)]));
}

std::vector<GraphCurve> graph_curves(const ChartGraph& graph) {
  const LoadedResults& rows = graph.file->rows;
  const LoadedResults* sigma = graph.file->sigma.get();
  if (graph.depth_option == 0) {
    return {{0, &rows.loaded_incident, sigma ? &sigma->loaded_incident : nullptr}};
  }
  const auto d = size_t(graph.depth_option);
  std::vector<GraphCurve> curves;
  // Kind k is drawn when wanted[k − 1] is set, in the order primary, scatter, total.
  const bool wanted[] = {graph.primary, graph.scatter, graph.total};
  for (int kind = 1; kind <= common::kTallyKindCount; ++kind) {
    if (!wanted[kind - 1]) continue;
    curves.push_back(
        {kind, &rows.loaded_tally[d][size_t(kind)], sigma ? &sigma->loaded_tally[d][size_t(kind)] : nullptr});
  }
  return curves;
}

QString depth_label(int depth_option) {
  return depth_option == 0 ? ChartText::tr("incident")
                           : ChartText::tr("%1 cm").arg(common::kDepthsCm[size_t(depth_option - 1)]);
}

QString graph_label(const ChartGraph& graph) {
  return graph.file->name.isEmpty() ? depth_label(graph.depth_option)
                                    : graph.file->name + ", " + depth_label(graph.depth_option);
}

// Two graphs share a key when both their file name and their depth option match.
QString graph_key(const ChartGraph& graph) { return graph.file->name + '\n' + QString::number(graph.depth_option); }

QString kind_key(int kind) {
  static const char* const keys[] = {"incident", "primary", "scatter", "total"};
  // Kinds outside 0 … 3 take the nearest end's name.
  return keys[std::clamp(kind, 0, 3)];
}

QString conditions_summary(const QStringList& header_lines) {
  const common::StatedConditions stated = stated_conditions(header_lines);
  // QStringList::value gives an empty string for a missing line; such empties are dropped before
  // joining.
  auto as_stated = [&](int line) { return header_lines.value(line).trimmed(); };
  QStringList parts;
  auto number = [&](const std::optional<double>& value, int line, const QString& unit) {
    parts << (value ? plain_number(*value) + unit : as_stated(line));
  };
  // A spectrum from a file: its top energy and its name in place of the tube model's lines.
  if (stated.spectrum_file) {
    number(stated.tube_voltage_kv, 1, " kV");
    parts << ChartText::tr("spectrum file %1").arg(QString::fromStdString(*stated.spectrum_file));
  } else {
    number(stated.tube_voltage_kv, 1, " kV");
    number(stated.target_angle_deg, 2, QString::fromUtf8("°"));
    // The combined filtration text needs all three values; if any fails to parse, the three raw
    // lines are given instead.
    if (stated.inherent_filtration_mm && stated.al_filter_mm && stated.cu_filter_mm) {
      parts << ChartText::tr("%1 mm Al eq. + %2 mm Al + %3 mm Cu")
                   .arg(plain_number(*stated.inherent_filtration_mm), plain_number(*stated.al_filter_mm),
                        plain_number(*stated.cu_filter_mm));
    } else {
      parts << as_stated(3) << as_stated(4) << as_stated(5);
    }
  }
  if (stated.field_diameter_cm) {
    parts << ChartText::tr("%1 cm field").arg(plain_number(*stated.field_diameter_cm));
  } else {
    parts << as_stated(6);
  }
  if (!stated.spectrum_file) {
    const QString formulas[] = {ChartText::tr("Birch"), ChartText::tr("Tucker")};
    // The codes count from 1, so code 1 picks the first name.
    parts << (stated.formula_code ? formulas[*stated.formula_code - 1] : as_stated(8));
    const QString rectifications[] = {ChartText::tr("constant potential"), ChartText::tr("three-phase 12-peak"),
                                      ChartText::tr("single-phase")};
    parts << (stated.rectification_code ? rectifications[*stated.rectification_code - 1] : as_stated(0));
  }
  const QString phantoms[] = {ChartText::tr("water"), ChartText::tr("ICRU soft tissue")};
  parts << (stated.phantom_code ? phantoms[*stated.phantom_code - 1] : as_stated(9));
  if (stated.photons_per_cm2) {
    parts << ChartText::tr("%1 photons/cm²").arg(plain_number(*stated.photons_per_cm2));
  } else {
    parts << as_stated(7);
  }
  // Removing empty parts keeps missing lines from leaving ", ," in the summary.
  parts.removeAll(QString());
  return parts.join(", ");
}

}  // namespace velmora
