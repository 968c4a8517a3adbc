// What the command line asks of the engine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "run/library_run.h"
#include "run/simulate.h"
#include "run_conditions_facts.h"

namespace drevik {

struct EngineOptions {
  std::filesystem::path conditions_file = std::string(common::kRunConditionsFileName);
  std::optional<std::filesystem::path> output_file;  // default: the name in the conditions file
  std::optional<std::uint64_t> seed;
  std::optional<int> threads;  // 0: all cores; given without a seed, the seed is 1
  std::optional<std::filesystem::path> sweep_table;
  // The incident spectrum from this file instead of the tube model (for a sweep: of the rows
  // that name no file of their own).
  std::optional<std::filesystem::path> spectrum_file;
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

}  // namespace drevik
