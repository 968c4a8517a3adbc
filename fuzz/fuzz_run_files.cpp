// The engine's check of an earlier run's files before a sweep resumes a row: a results file
// and its companions (the input's parts, split at form feeds, in the order of
// common::kCompanionSuffixes) against fixed conditions, the fixed sequence and counting. Files
// accepted must state the conditions.
#include <filesystem>

#include "file_names.h"
#include "fuzz_support.h"
#include "io/results_files.h"
#include "io/run_conditions_file.h"
#include "run/simulate.h"

using namespace drevik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::bytes(data, size);
  // The files of one run in a folder of this process.
  static const std::filesystem::path folder = [] {
    const std::filesystem::path made = fuzz::detail::input_path("-run");
    std::filesystem::create_directories(made);
    return made;
  }();
  static const struct FolderRemover {
    ~FolderRemover() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  } remover;
  static const std::vector<std::string> names = [] {
    std::vector<std::string> made = {"run1.csv"};
    for (const std::string_view suffix : common::kCompanionSuffixes)
      made.push_back(common::companion_name("run1.csv", suffix));
    return made;
  }();
  std::string_view results_text;
  for (const std::string& name : names) {
    const std::size_t split = text.find('\f');
    const std::string_view part = text.substr(0, split);
    if (&name == &names.front()) results_text = part;
    fuzz::detail::write_input((folder / name).string(), part);
    text = split == std::string_view::npos ? std::string_view() : text.substr(split + 1);
  }
  static const RunConditions conditions = [] {
    RunConditions made = default_run_conditions(100.0F, "run1.csv");
    made.tube_voltage_kv = 20.0F;
    return made;
  }();
  static const std::vector<std::string> run_lines = run_description_lines(RunOptions{});
  const std::string mismatch = run_files_mismatch(conditions, folder / "run1.csv", run_lines);
  fuzz::require(mismatch.size() < 1000, "a bounded reason");
  if (mismatch.empty()) {
    fuzz::require(results_text.substr(0, 33) == " Constant potential rectification",
                  "accepted files state the conditions");
  }
  return 0;
}
