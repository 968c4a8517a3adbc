// A counters' summary for the tests, laid out as the engine writes it: '#' lines with the
// condition lines, the heading of the place and summary columns, one row per counter.
#pragma once

#include <QByteArray>
#include <QString>
#include <cmath>
#include <string_view>
#include <vector>

#include "summary_file.h"
#include "viewer_test_support.h"

namespace counter_test {

struct Place {
  const char* name;
  double x, y, depth, radius;
};

// A depth-dose curve on the axis every 5 cm, a profile at 10 cm every 4 cm out to 12 cm, and a
// counter alone off both: the dose falls with depth as exp(-0.12 d) and across the field's edge
// at 5.7 cm; every quantity's standard uncertainty is 2 % of it.
inline std::vector<Place> places() {
  return {{"z0", 0, 0, 0, 0.5},      {"z5", 0, 0, 5, 0.5},        {"z10", 0, 0, 10, 0.5},
          {"z15", 0, 0, 15, 0.5},    {"z20", 0, 0, 20, 0.5},      {"z10_x4", 4, 0, 10, 0.5},
          {"z10_x8", 8, 0, 10, 0.5}, {"z10_x12", 12, 0, 10, 0.5}, {"alone", 3, 7, 22, 1.0}};
}

inline double dose_at(const Place& p) {
  const double across = 1.0 / (1.0 + std::exp((std::hypot(p.x, p.y) - 5.7) / 0.6));
  return 0.002 * std::exp(-0.12 * p.depth) * (0.1 + 0.9 * across);
}

inline QByteArray summary_text() {
  QByteArray text = "# Counter summary of run1.csv\n";
  for (const QString& line : viewer_test::condition_lines(150)) text += "# condition:" + line.toUtf8() + "\n";
  text += "# histories: 7853830\n";
  QByteArray heading;
  std::vector<std::string_view> columns = drevik::common::counters_summary_leading_columns();
  columns.insert(columns.end(), drevik::common::kSummaryDosimetryColumns.begin(),
                 drevik::common::kSummaryDosimetryColumns.end());
  for (const std::string_view column : columns) {
    heading += (heading.isEmpty() ? "" : ",") + QByteArray(column.data(), qsizetype(column.size()));
  }
  text += heading + "\n";
  const int values = int(columns.size() - drevik::common::kCounterPlaceColumns.size()) / 2;
  for (const Place& p : places()) {
    QByteArray row = QByteArray(p.name) + ',' + QByteArray::number(p.x) + ',' + QByteArray::number(p.y) + ',' +
                     QByteArray::number(p.depth) + ',' + QByteArray::number(p.radius);
    const double dose = dose_at(p);
    for (int q = 0; q < values; ++q) {
      // The dose columns (and every other) follow the same shape at different scales.
      // Written to six digits, and its uncertainty exactly 2 % of what was written.
      const QByteArray value = QByteArray::number(dose * (q + 1) * 1000, 'g', 6);
      row += ',' + value + ',' + QByteArray::number(0.02 * value.toDouble(), 'g', 17);
    }
    text += row + "\n";
  }
  return text;
}

}  // namespace counter_test
