// Folding tallies from per-bin means and variances.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "scoring/response_library.h"

namespace drevik {
namespace {

// Sums of n made-up histories of a bin: a few cells and moments with random amounts.
std::unique_ptr<ScoreSums> random_bin_sums(int bin, std::int64_t n, std::mt19937_64& random) {
  auto sums = std::make_unique<ScoreSums>();
  HistoryScore history;
  std::exponential_distribution<double> amount(1.0);
  std::bernoulli_distribution scores(0.3);
  for (std::int64_t h = 0; h < n; ++h) {
    if (scores(random)) history.add(counter_cell(3, kScatter, bin), amount(random));
    if (scores(random)) history.add(counter_cell(3, kPrimary, bin), amount(random));
    if (scores(random)) history.add(kerma_cell(2, kKermaAir, kScatter), amount(random));
    history.add(incident_cell(bin), 1.0);
    history.end_history(*sums);
  }
  return sums;
}

// A beam folded with the library's own histories per bin is the library's run: its tallies,
// variances and moment covariances are those the run's stratified sums give. With twice the
// histories the tallies double and the variances grow fourfold.
TEST(ResponseLibrary, FoldWithTheLibrarysOwnHistoriesIsTheDirectEstimate) {
  std::mt19937_64 random(7);
  ResponseLibrary library;
  library.resize(4);
  RunStatistics direct;
  std::array<std::int64_t, kEnergyBinCount + 1> own{};
  for (int bin = 2; bin <= 4; ++bin) {
    const std::int64_t n = 500 * bin;
    const auto sums = random_bin_sums(bin, n, random);
    set_library_bin(library, bin, *sums);
    direct.add_source_bin(*sums);
    own[static_cast<std::size_t>(bin)] = n;
  }
  for (const std::int64_t factor : {1, 2}) {
    std::array<std::int64_t, kEnergyBinCount + 1> beam{};
    for (std::size_t b = 0; b < beam.size(); ++b) beam[b] = factor * own[b];
    auto folded = std::make_unique<RunStatistics>();
    fold_library(library, beam, *folded);
    const auto f = static_cast<double>(factor);
    EXPECT_EQ(folded->histories, factor * direct.histories);
    for (const int cell : {counter_cell(3, kScatter, 3), counter_cell(3, kPrimary, 4),
                           kerma_cell(2, kKermaAir, kScatter), incident_cell(2)}) {
      const auto c = static_cast<std::size_t>(cell);
      EXPECT_NEAR(folded->tally[c], f * direct.tally[c], 1e-9 * direct.tally[c]) << cell;
      EXPECT_NEAR(folded->variance[c], f * f * direct.variance[c], 1e-9 * direct.variance[c] + 1e-12) << cell;
    }
    for (int i = 0; i < kMomentCount; ++i) {
      EXPECT_NEAR(folded->moment_total[3][i], f * direct.moment_total[3][i],
                  1e-9 * std::abs(direct.moment_total[3][i]));
      for (int j = 0; j < kMomentCount; ++j) {
        EXPECT_NEAR(folded->moment_covariance[3][i][j], f * f * direct.moment_covariance[3][i][j],
                    1e-9 * std::abs(direct.moment_covariance[3][i][j]) + 1e-12);
      }
    }
  }
}

TEST(ResponseLibrary, ExactPartsAddToTheMeansOnly) {
  ResponseLibrary library;
  library.resize(2);
  std::mt19937_64 random(3);
  set_library_bin(library, 2, *random_bin_sums(2, 100, random));
  const double variance_before = library.variance[kCellCount + static_cast<std::size_t>(counter_cell(1, kPrimary, 2))];
  auto exact = std::make_unique<RunStatistics>();
  exact->tally[static_cast<std::size_t>(counter_cell(1, kPrimary, 2))] = 0.25;
  exact->moment_total[1][kMomentPrimary] = 0.25;
  add_library_exact(library, 2, *exact);
  std::array<std::int64_t, kEnergyBinCount + 1> beam{};
  beam[2] = 40;
  auto folded = std::make_unique<RunStatistics>();
  fold_library(library, beam, *folded);
  EXPECT_DOUBLE_EQ(folded->tally[static_cast<std::size_t>(counter_cell(1, kPrimary, 2))], 10.0);
  EXPECT_DOUBLE_EQ(folded->moment_total[1][kMomentPrimary], 10.0);
  EXPECT_EQ(library.variance[kCellCount + static_cast<std::size_t>(counter_cell(1, kPrimary, 2))], variance_before);
}

TEST(ResponseLibrary, UncoveredBins) {
  ResponseLibrary library;
  library.resize(3);
  library.histories = {0, 10, 0, 10};
  struct Case {
    int beam_bin;
    int uncovered;
  };
  for (const Case& c : {Case{1, 0}, Case{3, 0}, Case{2, 2}, Case{4, 4}, Case{600, 600}}) {
    std::array<std::int64_t, kEnergyBinCount + 1> beam{};
    beam[static_cast<std::size_t>(c.beam_bin)] = 5;
    EXPECT_EQ(uncovered_bin(library, beam), c.uncovered) << c.beam_bin;
  }
}

}  // namespace
}  // namespace drevik
