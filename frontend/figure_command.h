// Figures from scripts, without a window:
//   Velmora --figure OUT.png|OUT.svg|OUT.pdf [--depth 0|2|5|10|15|20|incident] [--axis 300|kv]
//           [--style screen|publication] [--scale relative|fluence] [--width-px N] FILE.csv [MORE.csv ...]
// draws what the viewer draws for the files (the first with "Graph draw", the others with "Read and
// draw over the chart", so on the common scale of normalisation), writes the figure and its
// plotted numbers (OUT.csv) and ends. Given a counters' summary instead (NAME_counters_summary.csv),
//   Velmora --figure OUT [--quantity COLUMN] [--against depth|x|y|off-axis] [--percent] [--style ...]
//           [--width-px N] NAME_counters_summary.csv
// draws what the counters' window draws: a column of the summary (the dose by default) against
// the counters' depth (by default), x, y or distance from the axis.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

#include "chart_content.h"
#include "chart_style.h"
#include "counter_chart.h"
#include "figure_export.h"

namespace velmora {

// The viewer's drawing surface (Picture1 inside its border) at 96 pixels to the inch.
inline constexpr QSize viewer_chart_size{885, 581};

struct FigureRequest {
  QString output;
  FigureFormat format = FigureFormat::png;
  int depth_option = 0;  // the viewer's default choice: "Incident"
  EnergyAxis axis = EnergyAxis::full;
  FigureStyle style = FigureStyle::screen;
  ValueScale scale = ValueScale::relative;
  int width_px = 0;  // PNG only; 0: twice the figure's surface
  QStringList files;
  CounterChoice counters;  // for a counters' summary
};

// Whether the command line asks for a figure (any "--figure" or "--figure=..." argument).
bool is_figure_command(int argc, char** argv);

// Reads the arguments after the program's name. Nothing, and the reason in *error, for an
// unknown option, a missing or bad value, or no results file.
std::optional<FigureRequest> parse_figure_request(const QStringList& arguments, QString* error);

// Reads the files, draws and writes the figure and its numbers. False and the reason (naming the
// file, and for a file that is not a results file its line) in *error; nothing is written then.
// The engine's _sigma.csv and _summary.csv files are no results files here either.
bool make_figure(const FigureRequest& request, QString* error);

// The whole command: 0 when the figure and its numbers were written, 1 with a message on the
// error stream otherwise.
int run_figure_command(const QStringList& arguments);

}  // namespace velmora
