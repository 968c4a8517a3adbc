// The sums of blocks and bins: only what a history touched is visited, blocks add up as the
// bins they make, and sums travel between processes as numbers without loss.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scoring/statistics.h"

namespace drevik {
namespace {

// Three histories of a layout with nine counters and 40 bins.
void score_histories(const CellLayout& layout, ScoreSums& sums, double scale) {
  HistoryScore history(layout);
  history.add(CellLayout::incident_cell(12), 1.0);
  history.add(layout.counter_cell(8, kPrimary, 40), 2.0 * scale);
  history.add(layout.counter_cell(8, kTotal, 40), 2.0 * scale);
  history.add(layout.kerma_cell(9, kKermaPhantom, kScatter), 0.25 * scale);
  history.end_history(sums);
  history.end_history(sums);  // a history that scores nothing
  history.add(layout.counter_cell(2, kScatter, 7), 0.5 * scale);
  history.add(layout.counter_cell(2, kScatter, 7), 0.25 * scale);
  history.end_history(sums);
}

TEST(CellLayout, EveryCellsPlaceGivesTheCellBack) {
  for (const CellLayout& layout :
       {CellLayout(), CellLayout(9, 40), CellLayout(kDepthCount + 2000, 600), CellLayout(7, 1)}) {
    for (int cell = 0; cell < layout.cell_count(); ++cell) {
      const CellPlace place = layout.place(cell);
      const int back = place.part == CellPlace::Part::incident ? CellLayout::incident_cell(place.bin)
                       : place.part == CellPlace::Part::counts
                           ? layout.counter_cell(place.counter, place.kind, place.bin)
                           : layout.kerma_cell(place.counter, place.material, place.kind);
      ASSERT_EQ(back, cell) << layout.counter_count() << " counters, " << layout.bin_count() << " bins";
    }
  }
}

TEST(ScoreSums, BlocksAddUpAndTravelAsNumbers) {
  const CellLayout layout(9, 40);
  ScoreSums first(layout);
  ScoreSums second(layout);
  score_histories(layout, first, 1.0);
  score_histories(layout, second, 3.0);
  EXPECT_EQ(first.histories, 3);
  EXPECT_EQ(first.sum[static_cast<std::size_t>(layout.counter_cell(2, kScatter, 7))], 0.75);
  EXPECT_EQ(first.moment_sum[8][kMomentPrimaryKev], 2.0 * 20.0);  // bin 40 is 20 keV
  EXPECT_EQ(first.moment_products[9][kMomentDoseScatter][kMomentDoseScatter], 0.0625);
  EXPECT_EQ(first.touched_cells.indices().size(), 5U);
  EXPECT_EQ(first.touched_counters.indices().size(), 3U);

  ScoreSums bin(layout);
  bin.add(first);
  bin.add(second);
  EXPECT_EQ(bin.histories, 6);
  EXPECT_EQ(bin.sum[static_cast<std::size_t>(layout.counter_cell(8, kTotal, 40))], 8.0);
  EXPECT_EQ(bin.sum_squares[static_cast<std::size_t>(layout.counter_cell(8, kTotal, 40))], 4.0 + 36.0);
  EXPECT_EQ(bin.moment_sum[2][kMomentScatter], 0.75 + 2.25);

  std::vector<double> numbers;
  bin.pack(numbers);
  ScoreSums received(layout);
  received.add(first);  // what it held before is replaced
  ASSERT_TRUE(received.unpack(numbers));
  EXPECT_EQ(received.histories, bin.histories);
  EXPECT_EQ(received.sum, bin.sum);
  EXPECT_EQ(received.sum_squares, bin.sum_squares);
  EXPECT_EQ(received.moment_sum, bin.moment_sum);
  EXPECT_EQ(received.moment_products, bin.moment_products);
  // Numbers of another layout, cut short or with a stray number are refused.
  ScoreSums other(CellLayout(6, 40));
  EXPECT_FALSE(other.unpack(numbers));
  std::vector<double> cut(numbers.begin(), numbers.end() - 1);
  EXPECT_FALSE(received.unpack(cut));
  numbers.push_back(0.0);
  EXPECT_FALSE(received.unpack(numbers));

  // Cleared, the sums are all 0 again and list nothing.
  bin.clear();
  EXPECT_EQ(bin.histories, 0);
  EXPECT_EQ(bin.sum, std::vector<double>(bin.sum.size(), 0.0));
  EXPECT_EQ(bin.moment_sum[8], MomentVector{});
  EXPECT_TRUE(bin.touched_cells.indices().empty());
}

TEST(RunStatistics, AddsTheWithinBinVarianceOfEveryTouchedCell) {
  const CellLayout layout(9, 40);
  ScoreSums sums(layout);
  score_histories(layout, sums, 1.0);
  RunStatistics statistics(layout);
  statistics.add_source_bin(sums);
  const auto cell = static_cast<std::size_t>(layout.counter_cell(8, kPrimary, 40));
  EXPECT_EQ(statistics.tally[cell], 2.0);
  // One history of three scored 2: the variance of the sum is 3 (4/3 - (2/3)^2) = 4 - 4/3.
  EXPECT_DOUBLE_EQ(statistics.variance[cell], 4.0 - 4.0 / 3.0);
  EXPECT_EQ(statistics.histories, 3);
  EXPECT_DOUBLE_EQ(summarise_counter(statistics, 8).primary.sd, std::sqrt(4.0 - 4.0 / 3.0));
}

}  // namespace
}  // namespace drevik
