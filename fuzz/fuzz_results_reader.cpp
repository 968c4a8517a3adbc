// The viewer's results reader: the preview's ten lines and the full read, through a file as
// the viewer reads it, and the field values; and the shared reader of results texts on the
// same bytes, which where both read a file finds the same rows.
#include <QString>
#include <cmath>

#include "fuzz_support.h"
#include "results_file.h"
#include "results_reader.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::bytes(data, size);
  static const fuzz::InputFileRemover remover{&fuzz::input_file({}, ".csv")};
  const QString path = QString::fromStdString(fuzz::input_file(text, ".csv"));

  QStringList lines;
  if (read_header_lines(path, lines))
    fuzz::require(lines.size() == drevik::common::kConditionLineCount, "a preview of ten lines");
  std::string problem;
  const auto table = drevik::common::parse_results_text(text, &problem);
  fuzz::require(table ? problem.empty() : problem.rfind("line ", 0) == 0, "a problem exactly when refused");
  if (table) fuzz::require(table->rows.size() <= std::size_t(drevik::common::kMaxResultsRows), "at most 600 rows");
  if (const auto content = read_results_file(path)) {
    if (table) fuzz::require(std::size_t(content->rows.loaded_row_count) == table->rows.size(), "the same rows");
    fuzz::require(content->header_lines.size() == drevik::common::kConditionLineCount, "ten condition lines");
    const LoadedResults& rows = content->rows;
    fuzz::require(rows.loaded_row_count >= 0 && rows.loaded_row_count <= max_loaded_rows, "the row count");
    fuzz::require(std::isfinite(content->max_total_all_depths), "a finite largest total");
    for (int n = 1; n <= rows.loaded_row_count; ++n)
      fuzz::require(std::isfinite(rows.loaded_first_column[n]) && std::isfinite(rows.loaded_incident[n]),
                    "finite row values");
  }
  const double value = field_value(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  fuzz::require(std::isfinite(value), "a finite field value");
  return 0;
}
