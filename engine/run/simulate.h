// A whole run: the plan of work (source bins and, for seeded runs, blocks of histories),
// the workers running it, the merge of their sums in plan order, and the result.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "scoring/run_result.h"
#include "transport/run_setup.h"

namespace drevik {

// counting: the flights that happen to pass through a counter; expected: the expected
// number of crossings (exact primaries, next-event scatter), same means, less noise.
enum class Estimator { counting, expected };

struct RunOptions {
  // Without a seed: the fixed lagged-Fibonacci sequence through all bins in
  // order. With one: every block of kHistoriesPerBlock histories of a bin draws from
  // its own Philox stream, keyed by the seed and the block's index.
  std::optional<std::uint64_t> seed;
  // Worker threads of a seeded run (0: all cores). The blocks are spread over them and
  // their sums merged in block order, so the result does not depend on the number.
  int threads = 1;
  Estimator estimator = Estimator::counting;
  // When given, another thread may set it to stop the run: every worker looks at it before
  // each stop_check_histories histories of a bin or block (the numbers do not depend on
  // how the histories are cut into such stretches: one generator runs on through them), and
  // simulate then throws RunStopped within a stretch's time.
  const std::atomic<bool>* stop = nullptr;
  std::int64_t stop_check_histories = 4096;
  // When given, called on the merging process with the sums of every source bin that has
  // histories, once the bin is complete, in bin order (a response library keeps them).
  std::function<void(int bin, const ScoreSums& sums)> source_bin_done;
};

// What simulate throws when its stop flag was set: the run ended early and has no result.
class RunStopped : public std::runtime_error {
 public:
  RunStopped() : std::runtime_error("the run was stopped before its end") {}
};

// Where the blocks of a seeded run are computed when several processes share it: every
// process runs the blocks it owns; the others send theirs to the merging process, which
// receives them in block order. Ownership goes by a block's work slot: the place of its
// middle history on a grid of kHistoriesPerBlock histories through the whole run, so
// that the processes share every stretch of the plan evenly (a bin's full blocks and its
// shorter last block go to different processes in turn).
class BlockExchange {
 public:
  virtual ~BlockExchange() = default;
  [[nodiscard]] virtual bool owns(std::int64_t slot) const = 0;
  [[nodiscard]] virtual bool merges() const = 0;
  // On a process that does not merge: hands over the sums of a block it owns.
  virtual void send(std::int64_t slot, const ScoreSums& sums) = 0;
  // On a process that does not merge, after its last block: waits until every sum sent
  // has been taken.
  virtual void finish_sending() {}
  // On the merging process: the sums of a block owned by another process.
  virtual void receive(std::int64_t slot, ScoreSums& sums) = 0;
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

// Runs every history of the set-up. progress, when given, is called before each
// source bin (from whichever thread merges it). With an exchange, only the merging process
// returns a complete result; the others return their flight count and CPU time only.
// Throws RunStopped when options.stop is set.
std::unique_ptr<RunResult> simulate(const RunSetup& setup, const RunOptions& options,
                                    const ProgressCallback& progress = {}, BlockExchange* exchange = nullptr);

// The quality of the set-up's incident beam, without transport, as a run's beam file states
// it: half-value layers and energies of the spectrum, and the air kerma free in air of the
// histories the run starts (the backscatter factor needs the transport: backscatter_factor).
BeamQuality setup_beam_quality(const RunSetup& setup);

// The number of worker threads for a requested number (0: all cores).
int resolve_thread_count(int requested);

// "seed 12, 2 thread(s), estimator counting" or "fixed sequence, estimator counting", in the
// console's language.
std::string run_options_text(const RunOptions& options);

// The summary's lines on how the numbers were made: the random numbers and the estimator.
std::vector<std::string> run_description_lines(const RunOptions& options);

}  // namespace drevik
