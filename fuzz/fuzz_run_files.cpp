// The engine's check of an earlier run's files before a sweep resumes a row: a results file,
// its _sigma.csv and its _summary.csv (the input's three parts, split at form feeds) against
// fixed conditions, the fixed sequence and counting. Files accepted must state the conditions.
#include <filesystem>

#include "fuzz_support.h"
#include "io/results_files.h"
#include "io/run_conditions_file.h"
#include "run/simulate.h"

using namespace drevik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::bytes(data, size);
  std::string_view parts[3];
  for (std::string_view& part : parts) {
    const std::size_t split = text.find('\f');
    part = text.substr(0, split);
    text = split == std::string_view::npos ? std::string_view() : text.substr(split + 1);
  }
  // The three files of one run in a folder of this process.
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
  const char* names[3] = {"run1.csv", "run1_sigma.csv", "run1_summary.csv"};
  for (int i = 0; i < 3; ++i) fuzz::detail::write_input((folder / names[i]).string(), parts[i]);
  static const RunConditions conditions = [] {
    RunConditions made = default_run_conditions(100.0F, "run1.csv");
    made.tube_voltage_kv = 20.0F;
    return made;
  }();
  static const std::vector<std::string> run_lines = run_description_lines(RunOptions{});
  const std::string mismatch = run_files_mismatch(conditions, folder / "run1.csv", run_lines);
  fuzz::require(mismatch.size() < 1000, "a bounded reason");
  if (mismatch.empty()) {
    fuzz::require(parts[0].substr(0, 33) == " Constant potential rectification", "accepted files state the conditions");
  }
  return 0;
}
