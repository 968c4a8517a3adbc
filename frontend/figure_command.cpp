/*
 * Writes a figure from the command line without opening windows. is_figure_command spots --figure
 * in argv, parse_figure_request turns the arguments into a FigureRequest, and make_figure reads
 * the files and exports the chart; run_figure_command ties these together and returns the exit
 * status. A counters' summary among the files switches to the counter chart, drawn alone;
 * otherwise every file is a results file drawn over the first, with its standard deviations where
 * their companion reads. Each failure ends as one message on standard error, with the usage added
 * only when the arguments themselves were refused.
 */
#include "figure_command.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "companion_files.h"
#include "condition_lines.h"
#include "counter_table.h"
#include "file_names.h"
#include "spectrum_chart.h"

namespace velmora {

namespace {

namespace common = drevik::common;

// Gives tr() with the context "FigureCommand" to the free functions here, which belong to no
// QObject.
struct Text {
  Q_DECLARE_TR_FUNCTIONS(FigureCommand)
};

// "incident" maps to 0 and the depth at index d of kDepthsCm to d + 1. The text must equal
// QString::number of the depth exactly, so "10.0" is not found while "10" is.
std::optional<int> depth_option_named(const QString& name) {
  if (name == "incident") return 0;
  for (int d = 0; d < common::kDepthCount; ++d) {
    if (name == QString::number(common::kDepthsCm[size_t(d)])) return d + 1;
  }
  return std::nullopt;
}

}  // namespace

bool is_figure_command(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // Works on argv directly, matching the option both as its own word and in the --figure=OUT
    // form.
    if (std::strcmp(argv[i], "--figure") == 0 || std::strncmp(argv[i], "--figure=", 9) == 0) return true;
  }
  return false;
}

std::optional<FigureRequest> parse_figure_request(const QStringList& arguments, QString* error) {
  auto fail = [error](const QString& reason) -> std::optional<FigureRequest> {
    if (error != nullptr) *error = reason;
    return std::nullopt;
  };
  QCommandLineParser parser;
  const QCommandLineOption figure("figure", Text::tr("The figure to write: .png, .svg or .pdf."), "OUT");
  // Options given a default here always yield a value; --width-px has none, so it is read only
  // when set.
  const QCommandLineOption depth("depth", Text::tr("incident, or the depth in cm: 0, 2, 5, 10, 15, 20."), "DEPTH",
                                 "incident");
  const QCommandLineOption axis("axis", Text::tr("The energy axis: 300 (keV) or kv (the highest tube voltage)."),
                                "AXIS", "300");
  const QCommandLineOption style("style", Text::tr("screen or publication."), "STYLE", "screen");
  const QCommandLineOption scale("scale", Text::tr("relative or fluence (per keV per incident fluence)."), "SCALE",
                                 "relative");
  const QCommandLineOption width("width-px", Text::tr("The width of a PNG in pixels."), "N");
  const QCommandLineOption quantity("quantity", Text::tr("A counters' summary: the column drawn."), "COLUMN",
                                    CounterChoice().quantity);
  const QCommandLineOption against("against", Text::tr("A counters' summary: depth, x, y or off-axis."), "AXIS",
                                   "depth");
  const QCommandLineOption percent("percent", Text::tr("A counters' summary: each series in % of its largest value."));
  parser.addOptions({figure, depth, axis, style, scale, width, quantity, against, percent});
  parser.addPositionalArgument("FILE.csv", Text::tr("Results files: the first drawn, the others over it."));
  // Unknown options or missing values fail here, with the parser's own text as the reason.
  if (!parser.parse(arguments)) return fail(parser.errorText());

  FigureRequest request;
  request.output = parser.value(figure);
  const std::optional<FigureFormat> format = figure_format_of(request.output);
  // Refused when empty or when the suffix names no known format.
  if (request.output.isEmpty() || !format) {
    return fail(Text::tr("--figure needs a file name ending in .png, .svg or .pdf, got '%1'").arg(request.output));
  }
  request.format = *format;
  const std::optional<int> depth_option = depth_option_named(parser.value(depth));
  if (!depth_option) {
    return fail(Text::tr("--depth expects incident, 0, 2, 5, 10, 15 or 20, got '%1'").arg(parser.value(depth)));
  }
  request.depth_option = *depth_option;
  if (parser.value(axis) == "300") {
    request.axis = EnergyAxis::full;
  } else if (parser.value(axis) == "kv") {
    request.axis = EnergyAxis::tube_voltage;
  } else {
    return fail(Text::tr("--axis expects 300 or kv, got '%1'").arg(parser.value(axis)));
  }
  const std::optional<FigureStyle> chosen_style = figure_style_from_key(parser.value(style));
  if (!chosen_style) return fail(Text::tr("--style expects screen or publication, got '%1'").arg(parser.value(style)));
  request.style = *chosen_style;
  if (parser.value(scale) == "relative") {
    request.scale = ValueScale::relative;
  } else if (parser.value(scale) == "fluence") {
    request.scale = ValueScale::fluence;
  } else {
    return fail(Text::tr("--scale expects relative or fluence, got '%1'").arg(parser.value(scale)));
  }
  if (parser.isSet(width)) {
    bool ok = false;
    request.width_px = parser.value(width).toInt(&ok);
    // Both bounds are inclusive: "100" passes, while "99" or "abc" fail.
    if (!ok || request.width_px < 100 || request.width_px > 20000) {
      return fail(
          Text::tr("--width-px expects a whole number of pixels from 100 to 20000, got '%1'").arg(parser.value(width)));
    }
  }
  request.files = parser.positionalArguments();
  // The counter options are checked for every request, so a bad --against refuses even a
  // results-file figure.
  if (request.files.isEmpty()) return fail(Text::tr("no results file given"));
  // Not checked here; make_counter_figure checks it against the table's columns.
  request.counters.quantity = parser.value(quantity);
  const std::optional<CounterAxis> counter_axis = counter_axis_from_key(parser.value(against));
  if (!counter_axis)
    return fail(Text::tr("--against expects depth, x, y or off-axis, got '%1'").arg(parser.value(against)));
  request.counters.axis = *counter_axis;
  request.counters.percent = parser.isSet(percent);
  return request;
}

namespace {

// A failure with its reason: false, and the reason in *error.
bool failed(QString* error, const QString& reason) {
  if (error != nullptr) *error = reason;
  return false;
}

bool is_counters_summary(const QString& path) {
  // Only the file name's suffix is tested, ignoring case; the file is not opened.
  return common::ends_with_ignoring_case(QFileInfo(path).fileName().toStdString(), common::kCountersSummarySuffix);
}

// The figure of a counters' summary, as the counters' window draws it.
bool make_counter_figure(const FigureRequest& request, QString* error) {
  auto fail = [error](const QString& reason) { return failed(error, reason); };
  // make_figure routes any request holding a summary here, and then it must be the only file.
  if (request.files.size() != 1) return fail(Text::tr("a counters' summary is drawn alone, not with other files"));
  const QString& path = request.files.front();
  QString problem;
  const std::optional<CounterTable> table = read_counters_summary(path, &problem);
  if (!table) return fail(problem);
  // The message lists the columns the table does have.
  if (table->quantity_index(request.counters.quantity) < 0) {
    return fail(
        Text::tr("%1 has no column %2; it has %3").arg(path, request.counters.quantity, table->quantities.join(", ")));
  }
  // Sized like the viewer's chart, so a screen-style figure matches the window's plot.
  const Chart figure = counter_figure(*table, request.counters, request.style, viewer_chart_size);
  QString reason;
  if (!export_figure(figure, counter_numbers_text(*table, request.counters), request.output, request.format,
                     request.width_px, &reason)) {
    return fail(Text::tr("%1: %2").arg(request.output, reason));
  }
  return true;
}

}  // namespace

bool make_figure(const FigureRequest& request, QString* error) {
  auto fail = [error](const QString& reason) { return failed(error, reason); };
  // One summary anywhere in the list, even last, sends the whole request down the counter path.
  if (std::any_of(request.files.begin(), request.files.end(), is_counters_summary)) {
    return make_counter_figure(request, error);
  }
  // The names in the legend: the file names, or the paths as given where two names are alike.
  QStringList names;
  // All names are gathered first so that duplicates can be counted below.
  for (const QString& path : request.files) names << QFileInfo(path).fileName();
  std::vector<std::shared_ptr<const PlottedFile>> files;
  for (int i = 0; i < request.files.size(); ++i) {
    const QString& path = request.files[i];
    // The engine's companions share a results file's lines but are not results of their own.
    if (is_companion_file_name(names[i])) {
      return fail(Text::tr("%1: a companion of a results file (its standard deviations or its summary), not a "
                           "results file")
                      .arg(path));
    }
    ReadFailure failure = ReadFailure::none;
    const std::unique_ptr<ResultsFileContent> content = read_results_file(path, &failure);
    if (!content && failure == ReadFailure::not_results) {
      return fail(Text::tr("%1, line 11: expected the heading line of a results file (\"%2\"); not a results file")
                      .arg(path, QString::fromLatin1(common::kResultsHeadingLine.data(),
                                                     qsizetype(common::kResultsHeadingLine.size()))));
    }
    if (!content) {
      return fail(Text::tr("%1: cannot be read as a results file (ten condition lines, the heading line, then rows of "
                           "twenty numbers)")
                      .arg(path));
    }
    QString sigma_problem;
    // The deviations are optional: when their companion cannot be read, the file is plotted
    // without them and sigma_problem is not reported.
    const std::unique_ptr<ResultsFileContent> sigma =
        read_sigma_file(companion_path(path, common::kSigmaSuffix), *content, &sigma_problem);
    // For example, "a/run.csv" and "b/run.csv" both count twice as "run.csv", so each is named by
    // its path; unique names stay short.
    const QString name = names.count(names[i]) > 1 ? path : names[i];
    files.push_back(plotted_file(name, *content, sigma ? &sigma->rows : nullptr));
    // Tested after the file is added; the first file lacking incident photons/cm2 refuses the
    // whole figure.
    if (request.scale == ValueScale::fluence && !fluence_per_count(*files.back())) {
      return fail(
          Text::tr("%1: the condition lines state no incident photons/cm2, so it cannot be drawn on the fluence "
                   "scale")
              .arg(path));
    }
  }

  GraphChoice choice;
  choice.depth_option = request.depth_option;
  // Command-line results figures always show the bands.
  choice.bands = true;
  choice.axis = request.axis;
  choice.scale = request.scale;
  const Chart shown = chart_of_files(files, choice, viewer_chart_size);
  QString reason;
  // Unlike the counter path, which builds its style into the figure, the style is passed to the
  // export here.
  if (!export_figure(shown, request.style, request.output, request.format, request.width_px, &reason)) {
    return fail(Text::tr("%1: %2").arg(request.output, reason));
  }
  return true;
}

int run_figure_command(const QStringList& arguments) {
  QTextStream errors(stderr);
  QString error;
  const std::optional<FigureRequest> request = parse_figure_request(arguments, &error);
  // make_figure runs only after a successful parse; error then holds the reason from whichever
  // step failed.
  if (!request || !make_figure(*request, &error)) {
    errors << "Velmora: " << error << Qt::endl;
    // The usage is printed only when the arguments were refused, not when reading or exporting
    // failed.
    if (!request) {
      errors
          << Text::tr(
                 "usage: Velmora --figure OUT.png|OUT.svg|OUT.pdf [--depth 0|2|5|10|15|20|incident] [--axis 300|kv] "
                 "[--style screen|publication] [--scale relative|fluence] [--width-px N] FILE.csv [MORE.csv ...]\n"
                 "       Velmora --figure OUT.png|OUT.svg|OUT.pdf [--quantity COLUMN] [--against depth|x|y|off-axis] "
                 "[--percent] [--style screen|publication] [--width-px N] NAME_counters_summary.csv")
          << Qt::endl;
    }
    // Status 1 for any failure, 0 once the figure is written.
    return 1;
  }
  return 0;
}

}  // namespace velmora
