// The engine's runs as the console sees them: the described interactive run, and the
// run chosen by command-line options.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "console.h"
#include "run.h"

namespace drevik {

// One simulation in the working folder with the described dialogue and both waits for
// Enter; returns the exit status (0 after a complete run, 1 after a failure, whose
// message has been written to the console).
int run_engine(Console& console);

struct EngineOptions {
  std::filesystem::path conditions_file = "B2F.dat";
  std::optional<std::filesystem::path> output_file;  // default: the name in the conditions file
  std::optional<std::uint64_t> seed;
  std::optional<int> threads;  // 0: all cores; given without a seed, the seed is 1
  std::optional<std::filesystem::path> sweep_table;
  Estimator estimator = Estimator::counting;
  bool quiet = false;
};

// The processes sharing a run (MPI ranks); one process by default.
class ProcessGroup {
 public:
  virtual ~ProcessGroup() = default;
  [[nodiscard]] virtual int rank() const { return 0; }
  [[nodiscard]] virtual int size() const { return 1; }
  // The lowest rank that reports a failure, or -1; every process must call it.
  virtual int first_failing_rank(bool failed) { return failed ? 0 : -1; }
  // Ends every process at once with exit status 1 (after a failure in the middle of a run).
  virtual void abort_all() {}
  // The exchange of a seeded run's blocks; null for one process.
  virtual BlockExchange* block_exchange() { return nullptr; }
};

// A run chosen on the command line: no waits; without quiet the banner, the conditions,
// the run options and the progress (one updating line on a terminal, else one line per
// bin); errors on the error console. Returns the exit status.
// Only the first process of the group talks and writes files.
int run_engine_with_options(const EngineOptions& options, Console& console, Console& errors, ProcessGroup& group);

// Runs every row of a sweep table (rows spread over the group's processes); returns 0
// when every row ran or had run before, 1 when any row was refused or failed.
int run_sweep(const EngineOptions& options, Console& console, Console& errors, ProcessGroup& group);

}  // namespace drevik
