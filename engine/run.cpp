#include "run.h"

#include <omp.h>

#include <ctime>
#include <vector>

#include "counters.h"
#include "random.h"
#include "streams.h"
#include "transport.h"

namespace drevik {

namespace {

// One block of a seeded run: histories first .. first + size - 1 of a source bin.
struct Block {
  int bin = 0;
  std::int64_t size = 0;
  bool first_of_bin = false;
  bool last_of_bin = false;
};

// The plan of a seeded run: the blocks of every source bin, numbered through the bins in
// order. A bin without histories has no block.
std::vector<Block> plan_blocks(const RunSetup& setup) {
  std::vector<Block> blocks;
  for (int bin = 1; bin <= setup.bin_count; ++bin) {
    const std::int64_t histories = setup.bin_histories[static_cast<std::size_t>(bin)];
    for (std::int64_t first = 0; first < histories; first += kHistoriesPerBlock) {
      Block block;
      block.bin = bin;
      block.size = std::min(kHistoriesPerBlock, histories - first);
      block.first_of_bin = first == 0;
      block.last_of_bin = first + kHistoriesPerBlock >= histories;
      blocks.push_back(block);
    }
  }
  return blocks;
}

// What each worker owns: its scorer, the sums of its current block and its counters.
struct Worker {
  CountingScorer scorer;
  ScoreSums block_sums;
  TransportWorkspace workspace;
};

// Runs the described fixed sequence through all bins in order, on one thread.
void run_fixed_sequence(const RunSetup& setup, const ProgressCallback& progress, RunResult& result) {
  auto worker = std::make_unique<Worker>();
  auto bin_sums = std::make_unique<ScoreSums>();
  RandomGenerator generator;
  seed_generator(generator);
  std::int64_t done = 0;
  for (int bin = 1; bin <= setup.bin_count; ++bin) {
    if (progress) progress({bin, setup.bin_count, done, setup.total_histories});
    const std::int64_t histories = setup.bin_histories[static_cast<std::size_t>(bin)];
    bin_sums->clear();
    run_histories(setup, bin, histories, generator, worker->scorer, *bin_sums, worker->workspace);
    result.statistics.add_source_bin(*bin_sums);
    done += histories;
  }
  result.flights = worker->workspace.flights;
}

// Runs the blocks of a seeded run on the worker threads and merges their sums in block
// order: a block's sums are added to its bin's sums when every earlier block is merged,
// and a bin's sums go into the statistics after its last block.
void run_seeded(const RunSetup& setup, const RunOptions& options, const ProgressCallback& progress,
                BlockExchange* exchange, RunResult& result) {
  const std::vector<Block> blocks = plan_blocks(setup);
  const auto block_count = static_cast<std::int64_t>(blocks.size());
  const std::uint64_t seed = *options.seed;
  const bool merging = exchange == nullptr || exchange->merges();
  auto bin_sums = std::make_unique<ScoreSums>();
  auto received = std::make_unique<ScoreSums>();
  std::int64_t done = 0;
  std::int64_t next_to_merge = 0;
  std::int64_t flights = 0;
  // Adds block b's sums (computed here or received) to the run, in block order.
  auto merge = [&](std::int64_t b, const ScoreSums& sums) {
    const Block& block = blocks[static_cast<std::size_t>(b)];
    if (block.first_of_bin) {
      if (progress) progress({block.bin, setup.bin_count, done, setup.total_histories});
      bin_sums->clear();
    }
    bin_sums->add(sums);
    done += block.size;
    if (block.last_of_bin) result.statistics.add_source_bin(*bin_sums);
  };
  // Merges every block before `until` that another process computed.
  auto merge_received = [&](std::int64_t until) {
    for (; next_to_merge < until; ++next_to_merge) {
      if (exchange != nullptr && !exchange->owns(next_to_merge)) {
        exchange->receive(next_to_merge, *received);
        merge(next_to_merge, *received);
      }
    }
  };
#pragma omp parallel num_threads(resolve_thread_count(options.threads)) reduction(+ : flights)
  {
    auto worker = std::make_unique<Worker>();
#pragma omp for ordered schedule(dynamic, 1)
    for (std::int64_t b = 0; b < block_count; ++b) {
      const bool mine = exchange == nullptr || exchange->owns(b);
      if (mine) {
        const Block& block = blocks[static_cast<std::size_t>(b)];
        PhiloxStream stream(seed, static_cast<std::uint64_t>(b));
        worker->block_sums.clear();
        run_histories(setup, block.bin, block.size, stream, worker->scorer, worker->block_sums, worker->workspace);
      }
#pragma omp ordered
      {
        if (mine) {
          if (merging) {
            merge_received(b);
            merge(b, worker->block_sums);
            next_to_merge = b + 1;
          } else {
            exchange->send(b, worker->block_sums);
          }
        }
      }
    }
    flights += worker->workspace.flights;
  }
  if (merging) merge_received(block_count);
  result.flights = flights;
}

}  // namespace

int resolve_thread_count(int requested) { return requested > 0 ? requested : omp_get_num_procs(); }

std::string run_options_text(const RunOptions& options) {
  std::string text = options.seed ? "seed " + std::to_string(*options.seed) : std::string("fixed sequence");
  if (options.seed) text += ", " + std::to_string(resolve_thread_count(options.threads)) + " thread(s)";
  return text + ", estimator counting";
}

namespace {

double cpu_seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

std::unique_ptr<RunResult> simulate(const RunSetup& setup, const RunOptions& options, const ProgressCallback& progress,
                                    BlockExchange* exchange) {
  // A run of the fixed sequence keeps to its thread (sweeps run several side by side);
  // a seeded run uses the process's threads.
  const clockid_t clock = options.seed ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_THREAD_CPUTIME_ID;
  const double cpu_start = cpu_seconds(clock);
  auto result = std::make_unique<RunResult>();
  if (options.seed) {
    run_seeded(setup, options, progress, exchange, *result);
  } else {
    run_fixed_sequence(setup, progress, *result);
  }
  result->histories = result->statistics.histories;
  tallies_from_cells(result->statistics.tally, result->tallies);
  standard_deviations_from_variances(result->statistics.variance, result->deviations);
  result->cpu_seconds = cpu_seconds(clock) - cpu_start;
  return result;
}

}  // namespace drevik
