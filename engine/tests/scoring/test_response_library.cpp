// Folding tallies from per-bin means and variances.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "scoring/response_library.h"

namespace drevik {
namespace {

// Seven counters over four bins: the layout of the made-up library.
const CellLayout kLayout(7, 4);

// Sums of n made-up histories of a bin: a few cells and moments with random amounts.
std::unique_ptr<ScoreSums> random_bin_sums(int bin, std::int64_t n, std::mt19937_64& random) {
  auto sums = std::make_unique<ScoreSums>(kLayout);
  HistoryScore history(kLayout);
  std::exponential_distribution<double> amount(1.0);
  std::bernoulli_distribution scores(0.3);
  // Each made-up history scores three cells at random, each with chance 0.3 and an exponential
  // amount of mean 1: counter 3's scatter in this bin, counter 7's primary in this bin, and
  // counter 2's air kerma scatter; counter 1 is never scored.
  for (std::int64_t h = 0; h < n; ++h) {
    if (scores(random)) history.add(kLayout.counter_cell(3, kScatter, bin), amount(random));
    if (scores(random)) history.add(kLayout.counter_cell(7, kPrimary, bin), amount(random));
    if (scores(random)) history.add(kLayout.kerma_cell(2, kKermaAir, kScatter), amount(random));
    // Every history adds 1 to its bin's incident cell, so that cell's sum is n, e.g. 1000 for bin
    // 2.
    history.add(CellLayout::incident_cell(bin), 1.0);
    history.end_history(*sums);
  }
  return sums;
}

// A beam folded with the library's own histories per bin is the library's run: its tallies,
// variances and moment covariances are those the run's stratified sums give. With twice the
// histories the tallies double and the variances grow fourfold.
ResponseLibrary empty_library() {
  // The library's counters and bins are sized to kLayout's 7 and 4, so its cells line up with the
  // direct statistics built on kLayout.
  ResponseLibrary library;
  library.geometry.counters.resize(static_cast<std::size_t>(kLayout.counter_count()));
  library.resize(kLayout.bin_count());
  return library;
}

TEST(ResponseLibrary, FoldWithTheLibrarysOwnHistoriesIsTheDirectEstimate) {
  std::mt19937_64 random(7);
  ResponseLibrary library = empty_library();
  auto direct_statistics = std::make_unique<RunStatistics>(kLayout);
  RunStatistics& direct = *direct_statistics;
  BinHistories own{};
  // Bins 2, 3 and 4 get 1000, 1500 and 2000 histories; bin 1 is left with none, and own records
  // each count so a beam can ask for it back.
  for (int bin = 2; bin <= 4; ++bin) {
    const std::int64_t n = 500 * bin;
    const auto sums = random_bin_sums(bin, n, random);
    set_library_bin(library, bin, *sums);
    direct.add_source_bin(*sums);
    own[static_cast<std::size_t>(bin)] = n;
  }
  // Factor 1 must give the direct run itself; factor 2 must give tallies times 2 and variances
  // times 4.
  for (const std::int64_t factor : {1, 2}) {
    BinHistories beam{};
    for (std::size_t b = 0; b < beam.size(); ++b) beam[b] = factor * own[b];
    auto folded = std::make_unique<RunStatistics>(kLayout);
    fold_library(library, beam, *folded);
    const auto f = static_cast<double>(factor);
    EXPECT_EQ(folded->histories, factor * direct.histories);
    for (const int cell : {kLayout.counter_cell(3, kScatter, 3), kLayout.counter_cell(7, kPrimary, 4),
                           kLayout.kerma_cell(2, kKermaAir, kScatter), CellLayout::incident_cell(2)}) {
      const auto c = static_cast<std::size_t>(cell);
      EXPECT_NEAR(folded->tally[c], f * direct.tally[c], 1e-9 * direct.tally[c]) << cell;
      // The absolute 1e-12 lets a cell with zero variance pass.
      EXPECT_NEAR(folded->variance[c], f * f * direct.variance[c], 1e-9 * direct.variance[c] + 1e-12) << cell;
    }
    for (const int k : {3, 7}) {
      for (int i = 0; i < kMomentCount; ++i) {
        EXPECT_NEAR(folded->moment_total[k][i], f * direct.moment_total[k][i],
                    1e-9 * std::abs(direct.moment_total[k][i]));
        for (int j = 0; j < kMomentCount; ++j) {
          EXPECT_NEAR(folded->moment_covariance[k][i][j], f * f * direct.moment_covariance[k][i][j],
                      1e-9 * std::abs(direct.moment_covariance[k][i][j]) + 1e-12);
        }
      }
    }
  }
  // A beam of fewer bins gets the library's cells of its bins, in its own layout.
  BinHistories low{};
  // Only bin 2 is in the beam, folded into a two-bin layout; counter 7's scatter is never scored,
  // so its expected tally is 0 and must come out exactly 0.
  low[2] = own[2];
  auto folded = std::make_unique<RunStatistics>(CellLayout(7, 2));
  fold_library(library, low, *folded);
  for (const int kind : {kPrimary, kScatter}) {
    const double expected = direct.tally[static_cast<std::size_t>(kLayout.counter_cell(7, kind, 2))];
    EXPECT_NEAR(folded->tally[static_cast<std::size_t>(folded->layout.counter_cell(7, kind, 2))], expected,
                1e-12 * expected);
  }
}

TEST(ResponseLibrary, ExactPartsAddToTheMeansOnly) {
  ResponseLibrary library = empty_library();
  std::mt19937_64 random(3);
  set_library_bin(library, 2, *random_bin_sums(2, 100, random));
  const auto cells = static_cast<std::size_t>(kLayout.cell_count());
  const auto cell = static_cast<std::size_t>(kLayout.counter_cell(1, kPrimary, 2));
  // The library keeps one block of cell_count values per bin, and the offset cells picks this cell
  // in the block the test reads for bin 2.
  const double variance_before = library.variance[cells + cell];
  auto exact = std::make_unique<RunStatistics>(kLayout);
  // Counter 1 is never scored by the random histories, so the folded tally is only the exact part:
  // 40 beam histories times 0.25 gives 10.
  exact->tally[cell] = 0.25;
  exact->moment_total[1][kMomentPrimary] = 0.25;
  add_library_exact(library, 2, *exact);
  BinHistories beam{};
  beam[2] = 40;
  auto folded = std::make_unique<RunStatistics>(kLayout);
  fold_library(library, beam, *folded);
  EXPECT_DOUBLE_EQ(folded->tally[cell], 10.0);
  EXPECT_DOUBLE_EQ(folded->moment_total[1][kMomentPrimary], 10.0);
  // Adding an exact part leaves the library's variance untouched.
  EXPECT_EQ(library.variance[cells + cell], variance_before);
}

TEST(ResponseLibrary, UncoveredBins) {
  ResponseLibrary library = empty_library();
  // Library histories by bin: bins 1, 3 and 4 hold 10, bin 2 holds none, and there is nothing past
  // bin 4.
  library.histories = {0, 10, 0, 10, 10};
  struct Case {
    int beam_bin;
    int uncovered;
  };
  // A beam of one bin gets 0 when the library covers that bin and the bin's own number when it
  // does not, whether empty in the library (2) or beyond it (5, 600).
  for (const Case& c : {Case{1, 0}, Case{3, 0}, Case{2, 2}, Case{5, 5}, Case{600, 600}}) {
    BinHistories beam{};
    beam[static_cast<std::size_t>(c.beam_bin)] = 5;
    EXPECT_EQ(uncovered_bin(library, beam), c.uncovered) << c.beam_bin;
  }
}

}  // namespace
}  // namespace drevik
