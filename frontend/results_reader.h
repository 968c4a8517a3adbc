// Reading a results file: the ten condition lines for the preview, and the whole
// file (conditions, heading line, up to 600 rows of twenty numbers) into a fresh buffer.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

#include "condition_lines.h"
#include "drevik_common.h"

namespace velmora {

inline constexpr int max_loaded_rows = drevik::common::kEnergyBinCount;

// The rows of the last full read. Row 0, depth index 0 and kind 0 stay unused; depth index
// 1 ... 6 is 0, 2, 5, 10, 15, 20 cm, kind 1 primary, 2 scatter, 3 total.
struct LoadedResults {
  int loaded_row_count = 0;
  std::array<double, max_loaded_rows + 1> loaded_first_column{};
  std::array<double, max_loaded_rows + 1> loaded_incident{};
  std::array<std::array<std::array<double, max_loaded_rows + 1>, drevik::common::kTallyKindCount + 1>,
             drevik::common::kDepthCount + 1>
      loaded_tally{};
};

// Everything a successful full read yields.
struct ResultsFileContent {
  QStringList header_lines;  // the condition lines, lines 1 to 10
  QString heading_line;      // line 11, the column headings
  double max_total_all_depths = 0;
  LoadedResults rows;  // rows 1 ... loaded_row_count, everything above is zero
};

// Both readers read only regular files (after symbolic links) of at most
// max_results_file_bytes (regular_file.h) and never wait on a FIFO or a device.

// Why a read failed: the file cannot be read as a results file (missing, too short, a row cut
// short, too many rows), or its eleventh line is not a results file's heading line (a sweep
// table, a summary, the plotted numbers of a figure, any other table).
enum class ReadFailure { none, unreadable, not_results };

// Reads the condition lines at the top of a results file (line ends removed). False when the file
// cannot be opened, holds fewer than ten lines or no results heading line after them; `lines` is
// then left untouched.
bool read_header_lines(const QString& path, QStringList& lines, ReadFailure* failure = nullptr);

// Reads a whole results file. Fields are separated by commas or line ends; a row is the next
// twenty fields, whatever the lines look like. Returns nullptr when the file cannot be opened,
// ends inside the eleven leading lines or inside a row, when its eleventh line is not the
// results heading line, or when a 601st row begins.
std::unique_ptr<ResultsFileContent> read_results_file(const QString& path, ReadFailure* failure = nullptr);

// What the condition lines state, as far as each line can be read (common/condition_lines.h).
drevik::common::StatedConditions stated_conditions(const QStringList& header_lines);

// The tube voltage the condition lines state (" Tube potential = 150.0 [kV]", their second
// line), if it is positive.
std::optional<double> tube_voltage_kv(const QStringList& header_lines);

// The leading number of a field: blanks skipped, an optional sign, digits, one point and an
// exponent; 0 when the field does not start with a number.
double field_value(const QString& field);

}  // namespace velmora
