// The viewer's readers of the files beside a results file: <name>_sigma.csv and
// <name>_summary.csv, through a file as the viewer reads them.
#include <QString>
#include <cmath>

#include "companion_files.h"
#include "fuzz_support.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::bytes(data, size);
  static const fuzz::InputFileRemover remover{&fuzz::input_file({}, ".csv")};
  const QString path = QString::fromStdString(fuzz::input_file(text, ".csv"));
  QString problem;
  if (const auto sigma = read_sigma_file(path, 300, &problem)) {
    fuzz::require(sigma->rows.loaded_row_count >= 0 && sigma->rows.loaded_row_count <= max_loaded_rows,
                  "the row count of an uncertainty file");
  }
  if (const auto summary = read_summary_file(path, &problem)) {
    fuzz::require(!summary_tab_text(*summary).isEmpty(), "a summary that copies as text");
  }
  return 0;
}
