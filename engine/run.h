// A whole run: the plan of work (source bins and, for seeded runs, blocks of histories),
// the workers running it, the merge of their sums in plan order, and the result.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "run_setup.h"
#include "run_state.h"
#include "statistics.h"

namespace drevik {

enum class Estimator { counting };

struct RunOptions {
  // Without a seed: the described fixed lagged-Fibonacci sequence through all bins in
  // order. With one: every block of kHistoriesPerBlock histories of a bin draws from
  // its own Philox stream, keyed by the seed and the block's index.
  std::optional<std::uint64_t> seed;
  Estimator estimator = Estimator::counting;
};

// Histories per block of a seeded run. Part of what a seed means: changing it changes
// the numbers a given seed produces.
constexpr std::int64_t kHistoriesPerBlock = 65536;

struct RunProgress {
  int bin = 0;  // the source bin about to run
  int bin_count = 0;
  std::int64_t histories_done = 0;
  std::int64_t histories_total = 0;
};
using ProgressCallback = std::function<void(const RunProgress&)>;

struct RunResult {
  RunStatistics statistics;  // every cell with its variance, and the per-depth moments
  Tallies tallies;           // the counts in the results file's layout
  Tallies deviations;        // their standard uncertainties
  std::int64_t histories = 0;
  std::int64_t flights = 0;
  double cpu_seconds = 0.0;
};

// Runs every history of the set-up. progress, when given, is called before each
// source bin.
std::unique_ptr<RunResult> simulate(const RunSetup& setup, const RunOptions& options,
                                    const ProgressCallback& progress = {});

// "seed 12, estimator counting" or "fixed sequence, estimator counting".
std::string run_options_text(const RunOptions& options);

// The process's CPU time in seconds (all threads).
double process_cpu_seconds();

}  // namespace drevik
