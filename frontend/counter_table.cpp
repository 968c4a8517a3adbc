/*
 * Turns a counters' summary into a CounterTable. The shared reader splits the text into comment
 * lines, column names and rows of optional numbers. parse_counters_summary then keeps the
 * condition lines, pairs each quantity column with its "_sd" column, and copies each row's place
 * and values. read_counters_summary opens the file under a size limit and hands its whole text to
 * the same parser, so both report failures alike, prefixed by the file's name.
 */
#include "counter_table.h"

#include <QFile>
#include <QFileInfo>
#include <string>

#include "regular_file.h"
#include "summary_file.h"

namespace velmora {

namespace common = drevik::common;

namespace {

// A summary of the most counters, each about 400 bytes, is well below this.
constexpr qint64 max_counters_summary_bytes = 16 * 1024 * 1024;

// Comments starting with this prefix become the table's condition lines, with the prefix cut off.
constexpr char condition_key[] = "condition:";

}  // namespace

std::optional<CounterTable> parse_counters_summary(const QByteArray& text, const QString& file_name, QString* problem) {
  // Every failure passes through here, so the message always starts with the file name; *problem
  // is written only when a pointer is given.
  auto fail = [&](const QString& what) -> std::optional<CounterTable> {
    if (problem != nullptr) *problem = file_name + what;
    return std::nullopt;
  };
  std::string reader_problem;  // "line 9: ..."
  const std::optional<common::SummaryFileTable> read =
      common::parse_counters_summary_text(std::string_view(text.constData(), size_t(text.size())), &reader_problem);
  if (!read) return fail(", " + QString::fromStdString(reader_problem));
  if (read->rows.empty()) {
    return fail(QString(", line %1: expected a row for each counter, found none").arg(read->comments.size() + 2));
  }
  CounterTable table;
  table.file_name = file_name;
  for (const std::string& comment : read->comments) {
    // rfind at position 0 is a prefix test; sizeof counts the array's terminating zero, hence the
    // - 1.
    if (comment.rfind(condition_key, 0) == 0) {
      table.condition_lines << QString::fromUtf8(comment.substr(sizeof condition_key - 1).c_str());
    }
  }
  // The quantities after the place: a column and, right after it, its "_sd".
  const size_t first = common::kCounterPlaceColumns.size();
  std::vector<std::pair<size_t, std::optional<size_t>>> columns;
  for (size_t c = first; c < read->columns.size(); ++c) {
    const std::string& column = read->columns[c];
    // Columns ending in "_sd" are never quantities of their own; they are reached only through
    // their base column's lookup, so a base without one gets no uncertainty.
    if (column.size() > 3 && column.compare(column.size() - 3, 3, "_sd") == 0) continue;
    table.quantities << QString::fromStdString(column);
    columns.push_back({c, read->column_index(column + "_sd")});
  }
  for (size_t r = 0; r < read->rows.size(); ++r) {
    const std::vector<std::optional<double>>& values = read->rows[r];
    CounterRow row;
    row.name = QString::fromUtf8(read->row_names[r].c_str());
    // The four place fields take the place columns after the first, in this order. A missing
    // number refuses the whole summary, naming line comments + 2 + r.
    double* place[] = {&row.x_cm, &row.y_cm, &row.depth_cm, &row.radius_cm};
    for (size_t p = 0; p < std::size(place); ++p) {
      if (!values[p + 1]) {
        return fail(QString(", line %1: expected a number in the column %2")
                        .arg(int(read->comments.size() + 2 + r))
                        .arg(QString::fromLatin1(common::kCounterPlaceColumns[p + 1].data())));
      }
      *place[p] = *values[p + 1];
    }
    // Either half may be missing; row.values follows table.quantities index by index, which
    // quantity_index relies on.
    for (const auto& [value, sd] : columns) row.values.push_back({values[value], sd ? values[*sd] : std::nullopt});
    table.rows.push_back(std::move(row));
  }
  return table;
}

std::optional<CounterTable> read_counters_summary(const QString& path, QString* problem) {
  const QString name = QFileInfo(path).fileName();
  QFile file;
  // Anything not a regular file, or larger than 16 MiB, is refused before reading.
  if (!open_regular_file(file, path, max_counters_summary_bytes)) {
    if (problem != nullptr) {
      *problem = name + QString(": not a readable regular file of at most %1 bytes").arg(max_counters_summary_bytes);
    }
    return std::nullopt;
  }
  return parse_counters_summary(file.readAll(), name, problem);
}

}  // namespace velmora
