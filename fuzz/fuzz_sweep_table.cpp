// The engine's sweep-table reader: the heading, the rows and the errors of bad rows; and the
// check of the rows' results names together, whose acceptance must mean names that can all
// be written: distinct in any case (with their companions), ending in ".csv", whole, and no
// companion's or input's name.
#include <algorithm>
#include <set>

#include "file_names.h"
#include "foundation/errors.h"
#include "fuzz_support.h"
#include "io/run_conditions_file.h"
#include "io/sweep_table.h"

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::bytes(data, size);
  static const fuzz::InputFileRemover remover{&fuzz::input_file({}, ".csv")};
  const std::string path = fuzz::input_file(text, ".csv");
  std::vector<drevik::SweepRow> rows;
  try {
    rows = drevik::read_sweep_table(path, drevik::Charset::Utf8);
  } catch (const drevik::InputError& error) {
    fuzz::require(error.line() >= 0, "a line number");
    return 0;
  }
  for (const drevik::SweepRow& row : rows) {
    fuzz::require(row.line >= 2, "a row below the heading");
    fuzz::require(row.error.size() < 100000, "a bounded message");
  }
  const std::filesystem::path table(path);
  const std::string problem = drevik::sweep_names_problem(rows, table, table.parent_path());
  if (!problem.empty()) return 0;
  std::set<std::string> taken = {lower(std::string(drevik::kSweepSummaryFileName))};
  for (const drevik::SweepRow& row : rows) {
    if (!row.error.empty()) continue;
    const std::string name = drevik::results_file_name_text(row.conditions);
    fuzz::require(!row.conditions.results_file_name_cut, "an accepted name is whole");
    fuzz::require(drevik::common::ends_with_ignoring_case(name, drevik::common::kResultsExtension),
                  "an accepted name ends in .csv");
    fuzz::require(!drevik::common::is_companion_name(name), "an accepted name is no companion's");
    const std::string key = lower((table.parent_path() / name).lexically_normal().string());
    fuzz::require(taken.insert(key).second, "accepted names are distinct");
    for (const std::string_view suffix : drevik::common::kCompanionSuffixes) {
      const std::string companion = drevik::common::companion_name(name, suffix);
      fuzz::require(taken.insert(lower((table.parent_path() / companion).lexically_normal().string())).second,
                    "accepted names' companions are distinct");
    }
  }
  return 0;
}
