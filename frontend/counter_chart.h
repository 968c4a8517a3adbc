// Charts of the counters of a run: one quantity of the counters' summary (the dose, say) against
// their depth, their place across the beam or their distance from the axis, each point with a
// bar of plus/minus one standard uncertainty, as the depth-dose curves and profiles of a
// dosimetry paper show them. The counters that differ only along the chosen axis make one
// series (a depth-dose curve, or a profile at one depth); the frame holds the data alone, and a
// panel below it the legend, what the bars are and the run's conditions.
#pragma once

#include <QSize>
#include <QString>
#include <optional>
#include <vector>

#include "chart.h"
#include "chart_style.h"
#include "counter_table.h"

namespace velmora {

// What the counters are plotted against: their depth, x or y, or their distance from the axis.
enum class CounterAxis { depth, x, y, off_axis };
// "depth", "x", "y", "off-axis"; and back (nothing for another name).
QString counter_axis_key(CounterAxis axis);
std::optional<CounterAxis> counter_axis_from_key(const QString& key);

struct CounterChoice {
  QString quantity = QStringLiteral("dose_total_ugy");
  CounterAxis axis = CounterAxis::depth;
  bool percent = false;  // each series as a percentage of its largest value
};

// One point of a series: a counter's position along the axis (cm), its value and one standard
// uncertainty of it (0 where the summary gives none), as plotted.
struct CounterPoint {
  double position_cm = 0;
  double value = 0;
  double sd = 0;
  QString name;
};
struct CounterSeries {
  QString label;                     // where its counters lie across the axis ("on the axis", "depth 10 cm")
  std::vector<CounterPoint> points;  // by position
};

// The series of a table: the counters grouped by where they lie across the axis (x and y for
// the depth, y and the depth for x, x and the depth for y, the depth for the distance from the
// axis), groups of two counters or more, each sorted along the axis; counters without a value
// of the quantity are left out. With `percent` every value and uncertainty of a series is
// divided by its largest value (that value's own uncertainty is not carried over).
std::vector<CounterSeries> counter_series(const CounterTable& table, const CounterChoice& choice);

// "Absorbed dose (µGy)", "Air kerma, scatter (µGy)", ... for a quantity of the summary; with
// `percent` the unit becomes "% of the largest".
QString quantity_label(const QString& quantity, bool percent);
QString counter_axis_title(CounterAxis axis);

// Draws the table's series onto a cleared chart of the chart's surface in a look. With
// `fit_height` the surface's height follows the frame (0.7 of its width) and the panel; else the
// frame takes what the panel leaves.
void draw_counter_chart(Chart& chart, const CounterTable& table, const CounterChoice& choice, const ChartLook& look,
                        bool fit_height);

// The chart as a figure: the screen style at `screen_surface` (96 pixels to the inch), the
// publication style one journal column wide at its resolution.
Chart counter_figure(const CounterTable& table, const CounterChoice& choice, FigureStyle style,
                     const QSize& screen_surface);

// The plotted numbers beside a figure: counter_numbers_heading (figure_export.h), then one row
// per point of every series.
QString counter_numbers_text(const CounterTable& table, const CounterChoice& choice);

}  // namespace velmora
