// The counters' summary "<name>_counters_summary.csv" that the engine writes beside the results
// file of a run with counters of its own: one row per counter, its name and place, then the
// per-depth summary's quantities (counts, ratio, mean energies, air kerma, dose), each with its
// standard uncertainty. Read here for the viewer's counter charts.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "companion_files.h"

namespace velmora {

struct CounterRow {
  QString name;
  double x_cm = 0;
  double y_cm = 0;
  double depth_cm = 0;
  double radius_cm = 0;
  std::vector<Measured> values;  // one per quantity of the table
};

struct CounterTable {
  QString file_name;            // the summary's own name
  QStringList condition_lines;  // the results file's ten condition lines, from its '#' lines
  QStringList quantities;       // the columns after the place without their "_sd": "primary", ..., "dose_total_ugy"
  std::vector<CounterRow> rows;

  // The place of a quantity among `quantities`, or -1.
  [[nodiscard]] int quantity_index(const QString& quantity) const { return int(quantities.indexOf(quantity)); }
};

// Reads a counters' summary through the shared reader (common/summary_file.h). On failure
// returns nothing and the reason (file, line, what was expected) in *problem; a summary without
// any counter row is refused too.
std::optional<CounterTable> read_counters_summary(const QString& path, QString* problem);

// The same from the file's text; `file_name` is the name in messages.
std::optional<CounterTable> parse_counters_summary(const QByteArray& text, const QString& file_name, QString* problem);

}  // namespace velmora
