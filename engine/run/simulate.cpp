#include "run/simulate.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <exception>
#include <numbers>
#include <type_traits>
#include <vector>

#include "foundation/lagged_fibonacci.h"
#include "foundation/philox_streams.h"
#include "physics/beam_quality.h"
#include "run/messages.h"
#include "run/ordered_merge.h"
#include "scoring/counting_scorer.h"
#include "scoring/expected_scorer.h"
#include "transport/photon_loop.h"

namespace drevik {

namespace {

// One block of a seeded run: histories first .. first + size - 1 of a source bin.
struct Block {
  int bin = 0;
  std::int64_t size = 0;
  std::int64_t slot = 0;  // the work slot (see BlockExchange)
  bool first_of_bin = false;
  bool last_of_bin = false;
};

// The plan of a seeded run: the blocks of every source bin, numbered through the bins in
// order. A bin without histories has no block.
std::vector<Block> plan_blocks(const RunSetup& setup) {
  std::vector<Block> blocks;
  std::int64_t run_offset = 0;
  for (int bin = 1; bin <= setup.bin_count; ++bin) {
    const std::int64_t histories = setup.bin_histories[static_cast<std::size_t>(bin)];
    for (std::int64_t first = 0; first < histories; first += kHistoriesPerBlock) {
      Block block;
      block.bin = bin;
      block.size = std::min(kHistoriesPerBlock, histories - first);
      block.first_of_bin = first == 0;
      block.last_of_bin = first + kHistoriesPerBlock >= histories;
      block.slot = (run_offset + block.size / 2) / kHistoriesPerBlock;
      run_offset += block.size;
      blocks.push_back(block);
    }
  }
  return blocks;
}

// What each worker owns: its scorer and its counters.
template <class Scorer>
struct Worker {
  template <class... ScorerArguments>
  explicit Worker(const ScorerArguments&... arguments) : scorer(arguments...) {}
  Scorer scorer;
  TransportWorkspace workspace;
};

// The counting scorer needs the kerma coefficients; the expected-value scorer reads the run
// set-up and its own tables, and draws from its own stream per block.
template <class Scorer>
std::unique_ptr<Worker<Scorer>> make_worker(const RunSetup& setup, const ExpectedSetup* expected,
                                            const CellLayout& layout) {
  if constexpr (std::is_same_v<Scorer, ExpectedScorer>) {
    return std::make_unique<Worker<Scorer>>(setup, *expected);
  } else {
    return std::make_unique<Worker<Scorer>>(CounterKerma(setup.energy_absorption, setup.conditions.phantom_code),
                                            setup.counters, layout);
  }
}

template <class Scorer>
void begin_block(Scorer& scorer, std::uint64_t seed, std::uint64_t block) {
  if constexpr (std::is_same_v<Scorer, ExpectedScorer>) scorer.begin_block(seed, block);
}

// A source bin's sums, complete before they go into the statistics.
template <class Scorer>
void complete_bin_sums(ScoreSums& sums) {
  if constexpr (std::is_same_v<Scorer, ExpectedScorer>) ExpectedScorer::complete_totals(sums);
}

bool stop_requested(const RunOptions& options) {
  return options.stop != nullptr && options.stop->load(std::memory_order_relaxed);
}

// Runs `histories` histories of a bin in stretches of options.stop_check_histories and
// throws RunStopped when the stop flag is set before a stretch. The generator, the scorer
// and the sums carry over from stretch to stretch, so the numbers are those of one call.
template <class Generator, class Scorer>
void run_stoppable_histories(const RunSetup& setup, int bin, std::int64_t histories, Generator& generator,
                             Scorer& scorer, ScoreSums& sums, TransportWorkspace& workspace,
                             const RunOptions& options) {
  const std::int64_t stretch = std::max<std::int64_t>(1, options.stop_check_histories);
  for (std::int64_t first = 0; first < histories; first += stretch) {
    if (stop_requested(options)) throw RunStopped();
    run_histories(setup, bin, std::min(stretch, histories - first), generator, scorer, sums, workspace);
  }
}

// Runs the fixed sequence through all bins in order, on one thread.
template <class Scorer>
void run_fixed_sequence(const RunSetup& setup, const ExpectedSetup* expected, const RunOptions& options,
                        const ProgressCallback& progress, RunResult& result) {
  const CellLayout& layout = result.statistics.layout;
  auto worker = make_worker<Scorer>(setup, expected, layout);
  begin_block(worker->scorer, 0, 0);
  auto bin_sums = std::make_unique<ScoreSums>(layout);
  RandomGenerator generator;
  seed_generator(generator);
  std::int64_t done = 0;
  for (int bin = 1; bin <= setup.bin_count; ++bin) {
    if (progress) progress({bin, setup.bin_count, done, setup.total_histories});
    const std::int64_t histories = setup.bin_histories[static_cast<std::size_t>(bin)];
    bin_sums->clear();
    run_stoppable_histories(setup, bin, histories, generator, worker->scorer, *bin_sums, worker->workspace, options);
    complete_bin_sums<Scorer>(*bin_sums);
    if (options.source_bin_done && histories > 0) options.source_bin_done(bin, *bin_sums);
    result.statistics.add_source_bin(*bin_sums);
    done += histories;
  }
  result.flights = worker->workspace.flights;
}

// Runs the blocks of a seeded run on the worker threads and merges their sums in block
// order: a block's sums are added to its bin's sums after every earlier block, and a
// bin's sums go into the statistics after its last block. Under several processes, the
// merging process receives the other processes' blocks in their place in the order, and
// the others send theirs in order.
template <class Scorer>
void run_seeded(const RunSetup& setup, const ExpectedSetup* expected, const RunOptions& options,
                const ProgressCallback& progress, BlockExchange* exchange, RunResult& result) {
  const std::vector<Block> blocks = plan_blocks(setup);
  const auto block_count = static_cast<std::int64_t>(blocks.size());
  const std::uint64_t seed = *options.seed;
  const bool merging = exchange == nullptr || exchange->merges();
  const int threads = resolve_thread_count(options.threads);
  const CellLayout& layout = result.statistics.layout;
  auto bin_sums = std::make_unique<ScoreSums>(layout);
  // The sums of blocks computed by other processes, received in turn.
  std::unique_ptr<ScoreSums> received;
  if (exchange != nullptr && merging) received = std::make_unique<ScoreSums>(layout);
  std::int64_t done = 0;
  // Block b's sums (computed here, or null: computed by another process) in block order.
  auto consume = [&](std::int64_t b, const ScoreSums* sums) {
    if (!merging) {
      if (sums != nullptr) exchange->send(blocks[static_cast<std::size_t>(b)].slot, *sums);
      return;
    }
    if (sums == nullptr) {
      exchange->receive(blocks[static_cast<std::size_t>(b)].slot, *received);
      sums = received.get();
    }
    const Block& block = blocks[static_cast<std::size_t>(b)];
    if (block.first_of_bin) {
      if (progress) progress({block.bin, setup.bin_count, done, setup.total_histories});
      bin_sums->clear();
    }
    bin_sums->add(*sums);
    done += block.size;
    if (!block.last_of_bin) return;
    complete_bin_sums<Scorer>(*bin_sums);
    if (options.source_bin_done) options.source_bin_done(block.bin, *bin_sums);
    result.statistics.add_source_bin(*bin_sums);
  };
  OrderedMerge merge(block_count, threads, layout);
  std::atomic<std::int64_t> next_block{0};
  std::int64_t flights = 0;
#pragma omp parallel num_threads(threads) reduction(+ : flights)
  {
    auto worker = make_worker<Scorer>(setup, expected, layout);
    for (;;) {
      if (stop_requested(options)) {
        merge.stop(std::make_exception_ptr(RunStopped()));
        break;
      }
      std::unique_ptr<ScoreSums> sums = merge.take_buffer();
      if (!sums) break;
      const std::int64_t b = next_block++;
      if (b >= block_count) {
        merge.give_back(std::move(sums));
        break;
      }
      if (exchange != nullptr && !exchange->owns(blocks[static_cast<std::size_t>(b)].slot)) {
        merge.give_back(std::move(sums));
        merge.hand_in(b, nullptr, consume);
        continue;
      }
      const Block& block = blocks[static_cast<std::size_t>(b)];
      PhiloxStream stream(seed, static_cast<std::uint64_t>(b));
      begin_block(worker->scorer, seed, static_cast<std::uint64_t>(b));
      sums->clear();
      // No exception may leave a thread: the first one stops the run and is rethrown below.
      try {
        run_stoppable_histories(setup, block.bin, block.size, stream, worker->scorer, *sums, worker->workspace,
                                options);
        merge.hand_in(b, std::move(sums), consume);
      } catch (...) {
        merge.stop(std::current_exception());
        break;
      }
    }
    flights += worker->workspace.flights;
  }
  if (merge.failure()) std::rethrow_exception(merge.failure());
  if (!merging) exchange->finish_sending();
  result.flights = flights;
}

}  // namespace

int resolve_thread_count(int requested) { return requested > 0 ? requested : omp_get_num_procs(); }

std::string run_options_text(const RunOptions& options) {
  const std::string streams =
      options.seed ? printed(_("seed %llu, %d thread(s)"), static_cast<unsigned long long>(*options.seed),
                             resolve_thread_count(options.threads))
                   : std::string(_("fixed sequence"));
  return streams + (options.estimator == Estimator::expected ? _(", estimator expected") : _(", estimator counting"));
}

std::vector<std::string> run_description_lines(const RunOptions& options) {
  return {options.seed ? "random numbers: seed " + std::to_string(*options.seed) + " (Philox4x32-10 streams, " +
                             std::to_string(kHistoriesPerBlock) + " histories per block)"
                       : std::string("random numbers: fixed sequence"),
          options.estimator == Estimator::expected
              ? "estimator: expected (exact primaries, next-event scatter; counts are expected numbers of flights)"
              : "estimator: counting"};
}

namespace {

// The air kerma free in air, on the axis at the entrance surface, of the histories the run
// starts: each bin's histories spread evenly over the field disc.
double started_air_kerma_free_in_air_ugy(const RunSetup& setup) {
  const double radius_cm = 0.5 * static_cast<double>(setup.conditions.field_diameter_cm);
  const double area_cm2 = std::numbers::pi * radius_cm * radius_cm;
  BinCountArray fluence{};
  if (!(area_cm2 > 0.0)) return 0.0;
  for (int bin = 1; bin <= setup.bin_count; ++bin) {
    fluence[static_cast<std::size_t>(bin)] =
        static_cast<double>(setup.bin_histories[static_cast<std::size_t>(bin)]) / area_cm2;
  }
  return air_kerma_ugy(fluence, setup.energy_absorption.of(AbsorbingMaterial::air));
}

double cpu_seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

BeamQuality setup_beam_quality(const RunSetup& setup) {
  BeamQuality beam = beam_quality(setup.incident_spectrum, setup.attenuation,
                                  setup.energy_absorption.of(AbsorbingMaterial::air), setup.conditions.photons_per_cm2);
  beam.air_kerma_free_in_air_ugy = started_air_kerma_free_in_air_ugy(setup);
  return beam;
}

std::unique_ptr<RunResult> simulate(const RunSetup& setup, const RunOptions& options, const ProgressCallback& progress,
                                    BlockExchange* exchange) {
  // A run of the fixed sequence keeps to its thread (sweeps run several side by side);
  // a seeded run uses the process's threads.
  const clockid_t clock = options.seed ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_THREAD_CPUTIME_ID;
  const double cpu_start = cpu_seconds(clock);
  auto result = std::make_unique<RunResult>();
  result->statistics = RunStatistics(CellLayout(setup.counters.count(), setup.bin_count));
  result->extra_counters = setup.counters.extra();
  if (options.estimator == Estimator::expected) {
    const std::unique_ptr<ExpectedSetup> expected = prepare_expected_setup(setup);
    if (options.seed) {
      run_seeded<ExpectedScorer>(setup, expected.get(), options, progress, exchange, *result);
    } else {
      run_fixed_sequence<ExpectedScorer>(setup, expected.get(), options, progress, *result);
    }
    if (exchange == nullptr || exchange->merges()) add_exact_expectations(setup, *expected, result->statistics);
  } else if (options.seed) {
    run_seeded<CountingScorer>(setup, nullptr, options, progress, exchange, *result);
  } else {
    run_fixed_sequence<CountingScorer>(setup, nullptr, options, progress, *result);
  }
  result->histories = result->statistics.histories;
  tallies_from_cells(result->statistics.layout, result->statistics.tally, result->tallies);
  standard_deviations_from_variances(result->statistics.layout, result->statistics.variance, result->deviations);
  result->beam = setup_beam_quality(setup);
  result->cpu_seconds = cpu_seconds(clock) - cpu_start;
  return result;
}

}  // namespace drevik
