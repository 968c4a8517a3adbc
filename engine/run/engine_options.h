// What the command line asks of the engine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/library_run.h"
#include "run/simulate.h"
#include "run_conditions_facts.h"
#include "transport/counter_set.h"

namespace drevik {

// A profile across the field: counters along x at a depth, every step.
struct ProfileRequest {
  double depth_cm = 0.0;
  double step_cm = 0.0;
};

struct EngineOptions {
  std::filesystem::path conditions_file = std::string(common::kRunConditionsFileName);
  std::optional<std::filesystem::path> output_file;  // default: the name in the conditions file
  std::optional<std::uint64_t> seed;
  std::optional<int> threads;  // 0: all cores; given without a seed, the seed is 1
  std::optional<std::filesystem::path> sweep_table;
  // The incident spectrum from this file instead of the tube model (for a sweep: of the rows
  // that name no file of their own).
  std::optional<std::filesystem::path> spectrum_file;
  // Counters besides the six: from a counter file (for a sweep: of the rows that name no counter
  // file of their own), a depth-dose curve on the axis and profiles across the field (every row).
  std::optional<std::filesystem::path> counters_file;
  std::optional<double> depth_dose_step_cm;
  std::vector<ProfileRequest> profiles;
  Estimator estimator = Estimator::counting;
  bool quiet = false;
  // Fold the run from a response library: this file (built first when it does not exist), or
  // "auto" for one in the user's cache; the estimator is then the expected one.
  std::optional<std::string> library;
  // The histories of a library built by this run over all its source bins.
  std::int64_t library_histories = kDefaultLibraryHistories;
};

// The most worker threads a run takes: kThreadsPerCore for each core. More only cost memory
// (every thread keeps its own sums) and time.
constexpr int kThreadsPerCore = 4;
int max_thread_count();

// The run options of a command line: its seed, threads (given without a seed, the seed is
// 1) and estimator.
RunOptions run_options_from(const EngineOptions& engine_options);

// A step of --depth-dose: a number of cm above 0 that gives at most kMaxExtraCounters counters
// over the phantom's thickness. Empty, with the reason in problem, for anything else.
std::optional<double> parse_depth_dose_step(std::string_view text, std::string& problem);

// DEPTH_CM:STEP_CM of --profile: a depth from 0 to the phantom's thickness and a step as above
// over the phantom's radius.
std::optional<ProfileRequest> parse_profile(std::string_view text, std::string& problem);

// The counters the options ask for, in this order: the counter file's (or, when given, the file
// named instead of the options' own, as a sweep row does), the depth-dose curve's, the
// profiles'. Throws InputError for a counter file that cannot be used, or for counters that do
// not go together (a name twice, too many).
CounterList requested_counters(const EngineOptions& options,
                               const std::optional<std::filesystem::path>& counters_file_instead = std::nullopt);

// The line of the summaries saying where the extra counters came from, or nothing without any.
std::vector<std::string> counter_description_lines(
    const EngineOptions& options, std::size_t counter_count,
    const std::optional<std::filesystem::path>& counters_file_instead = std::nullopt);

}  // namespace drevik
