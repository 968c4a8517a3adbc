#include "run.h"

#include <ctime>

#include "counters.h"
#include "random.h"
#include "streams.h"
#include "transport.h"

namespace drevik {

namespace {

// The blocks of a seeded run, numbered through all source bins in order.
std::int64_t block_count(std::int64_t histories) { return (histories + kHistoriesPerBlock - 1) / kHistoriesPerBlock; }

struct Worker {
  CountingScorer scorer;
  ScoreSums block_sums;
  ScoreSums bin_sums;
  TransportWorkspace workspace;
};

}  // namespace

std::string run_options_text(const RunOptions& options) {
  std::string text = options.seed ? "seed " + std::to_string(*options.seed) : std::string("fixed sequence");
  return text + ", estimator counting";
}

double process_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::unique_ptr<RunResult> simulate(const RunSetup& setup, const RunOptions& options,
                                    const ProgressCallback& progress) {
  const double cpu_start = process_cpu_seconds();
  auto result = std::make_unique<RunResult>();
  auto worker = std::make_unique<Worker>();
  RandomGenerator fixed_sequence;
  if (!options.seed) seed_generator(fixed_sequence);
  std::int64_t done = 0;
  std::uint64_t block_index = 0;
  for (int bin = 1; bin <= setup.bin_count; ++bin) {
    if (progress) progress({bin, setup.bin_count, done, setup.total_histories});
    const std::int64_t histories = setup.bin_histories[static_cast<std::size_t>(bin)];
    worker->bin_sums.clear();
    if (!options.seed) {
      run_histories(setup, bin, histories, fixed_sequence, worker->scorer, worker->bin_sums, worker->workspace);
    } else {
      for (std::int64_t block = 0; block < block_count(histories); ++block, ++block_index) {
        const std::int64_t first = block * kHistoriesPerBlock;
        const std::int64_t size = std::min(kHistoriesPerBlock, histories - first);
        PhiloxStream stream(*options.seed, block_index);
        worker->block_sums.clear();
        run_histories(setup, bin, size, stream, worker->scorer, worker->block_sums, worker->workspace);
        worker->bin_sums.add(worker->block_sums);
      }
    }
    result->statistics.add_source_bin(worker->bin_sums);
    done += histories;
  }
  result->histories = result->statistics.histories;
  result->flights = worker->workspace.flights;
  tallies_from_cells(result->statistics.tally, result->tallies);
  standard_deviations_from_variances(result->statistics.variance, result->deviations);
  result->cpu_seconds = process_cpu_seconds() - cpu_start;
  return result;
}

}  // namespace drevik
