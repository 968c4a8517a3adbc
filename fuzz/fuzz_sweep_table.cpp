// The engine's sweep-table reader: the heading, the rows and the errors of bad rows.
#include "fuzz_support.h"
#include "foundation/errors.h"
#include "io/sweep_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::bytes(data, size);
  static const fuzz::InputFileRemover remover{&fuzz::input_file({}, ".csv")};
  const std::string path = fuzz::input_file(text, ".csv");
  try {
    for (const drevik::SweepRow& row : drevik::read_sweep_table(path, drevik::Charset::Utf8)) {
      fuzz::require(row.line >= 2, "a row below the heading");
      fuzz::require(row.error.size() < 100000, "a bounded message");
    }
  } catch (const drevik::InputError& error) {
    fuzz::require(error.line() >= 0, "a line number");
  }
  return 0;
}
