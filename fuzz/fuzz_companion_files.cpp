// The viewer's readers of the files beside a results file: <name>_sigma.csv and
// <name>_summary.csv, alone and as companions of a results file. The input is a results file,
// a form feed, then the companion (without a form feed, the input is both). What is accepted
// as a companion must state the results file's conditions and rows, hold uncertainties in
// range, and show as short text.
#include <QFileInfo>
#include <QString>
#include <cmath>

#include "companion_files.h"
#include "fuzz_support.h"

using namespace velmora;

namespace {

void require_short_display(const Measured& measured) {
  fuzz::require(format_measured(measured).size() < 64, "a value with its uncertainty shows as short text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::bytes(data, size);
  const std::size_t split = text.find('\f');
  const std::string_view results_text = split == std::string_view::npos ? text : text.substr(0, split);
  const std::string_view companion_text = split == std::string_view::npos ? text : text.substr(split + 1);
  static const fuzz::InputFileRemover remover{&fuzz::input_file({}, ".csv")};
  static const fuzz::InputFileRemover results_remover{&fuzz::second_input_file({}, ".results.csv")};
  const QString path = QString::fromStdString(fuzz::input_file(companion_text, ".csv"));
  const QString results_path = QString::fromStdString(fuzz::second_input_file(results_text, ".results.csv"));
  QString problem;
  std::optional<SummaryTable> alone = read_summary_file(path, &problem);
  if (alone) {
    fuzz::require(!summary_tab_text(*alone).isEmpty(), "a summary that copies as text");
    for (const SummaryRow& row : alone->rows) {
      for (const Measured* measured : {&row.primary, &row.scatter, &row.total, &row.scatter_to_primary,
                                       &row.mean_kev_primary, &row.mean_kev_scatter, &row.mean_kev_total}) {
        require_short_display(*measured);
      }
    }
  }
  const std::unique_ptr<ResultsFileContent> results = read_results_file(results_path);
  if (!results) return 0;
  if (const auto sigma = read_sigma_file(path, *results, &problem)) {
    fuzz::require(sigma->header_lines == results->header_lines, "an accepted sigma file states the same conditions");
    fuzz::require(sigma->rows.loaded_row_count == results->rows.loaded_row_count,
                  "an accepted sigma file has the results file's rows");
    const LoadedResults& sd = sigma->rows;
    for (int n = 1; n <= sd.loaded_row_count; ++n) {
      fuzz::require(sd.loaded_incident[size_t(n)] >= 0 && sd.loaded_incident[size_t(n)] <= max_standard_deviation,
                    "an accepted uncertainty in range");
      for (int d = 1; d <= drevik::common::kDepthCount; ++d) {
        for (int kind = 1; kind <= drevik::common::kTallyKindCount; ++kind) {
          const double value = sd.loaded_tally[size_t(d)][size_t(kind)][size_t(n)];
          fuzz::require(value >= 0 && value <= max_standard_deviation, "an accepted uncertainty in range");
        }
      }
    }
  } else {
    fuzz::require(!problem.isEmpty() || !QFileInfo::exists(path), "a refused sigma file says why");
  }
  if (read_summary_file(path, &problem, results.get())) {
    fuzz::require(alone.has_value(), "a summary accepted beside a results file reads alone");
  }
  return 0;
}
