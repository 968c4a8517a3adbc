/*
 * Gathers Monte Carlo scores into per-history, per-block and per-run statistics. A HistoryScore
 * collects one history's amounts and, at the history's end, moves them into a ScoreSums as sums,
 * squares, per-counter moments and their products. ScoreSums of blocks can be added, or packed
 * into doubles and unpacked to cross processes. A RunStatistics takes the sums of each complete
 * source bin and turns them into tallies and stratified variances, and summarise_counter
 * propagates the moment covariances to counts, ratios, mean energies and kerma. Each stage walks
 * only the cells and counters listed as touched, so every non-zero entry must stay listed.
 */
#include "scoring/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace drevik {

namespace {

// Marks a ratio whose denominator is not positive.
constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

std::size_t index(int i) { return static_cast<std::size_t>(i); }

}  // namespace

// Every array is sized for the whole layout before scoring. The per-counter arrays and the counter
// list hold counter_count + 1 entries because counters are numbered from 1.
ScoreSums::ScoreSums(const CellLayout& cell_layout)
    : layout(cell_layout),
      sum(index(cell_layout.cell_count()), 0.0),
      sum_squares(index(cell_layout.cell_count()), 0.0),
      moment_sum(index(cell_layout.counter_count() + 1), MomentVector{}),
      moment_products(index(cell_layout.counter_count() + 1), MomentMatrix{}),
      touched_cells(cell_layout.cell_count()),
      touched_counters(cell_layout.counter_count() + 1) {}

// Zeroes only the listed entries, so the cost follows what was scored. This relies on every
// non-zero entry being listed.
void ScoreSums::clear() {
  for (const int cell : touched_cells.indices()) {
    sum[index(cell)] = 0.0;
    sum_squares[index(cell)] = 0.0;
  }
  for (const int counter : touched_counters.indices()) {
    moment_sum[index(counter)] = {};
    moment_products[index(counter)] = {};
  }
  touched_cells.clear();
  touched_counters.clear();
  histories = 0;
}

// Both sums must share a layout: the other's indices are used directly in this one's arrays.
// Products are added element by element, so cross-group products stay 0.
void ScoreSums::add(const ScoreSums& other) {
  for (const int cell : other.touched_cells.indices()) {
    sum[index(cell)] += other.sum[index(cell)];
    sum_squares[index(cell)] += other.sum_squares[index(cell)];
    touched_cells.touch(cell);
  }
  for (const int counter : other.touched_counters.indices()) {
    MomentVector& m = moment_sum[index(counter)];
    MomentMatrix& products = moment_products[index(counter)];
    const MomentVector& other_m = other.moment_sum[index(counter)];
    const MomentMatrix& other_products = other.moment_products[index(counter)];
    for (int i = 0; i < kMomentCount; ++i) {
      m[index(i)] += other_m[index(i)];
      for (int j = 0; j < kMomentCount; ++j) products[index(i)][index(j)] += other_products[index(i)][index(j)];
    }
    touched_counters.touch(counter);
  }
  histories += other.histories;
}

// Packs the history count, the cell count, a (cell, sum, sum of squares) triple per cell, the
// counter count, then per counter its index, 8 moment sums and 64 products row by row. One touched
// cell and one touched counter give 2 + 3 + 1 + 1 + 8 + 64 = 79 numbers. Indices are exact as
// doubles.
void ScoreSums::pack(std::vector<double>& numbers) const {
  numbers.clear();
  numbers.push_back(static_cast<double>(histories));
  numbers.push_back(static_cast<double>(touched_cells.indices().size()));
  for (const int cell : touched_cells.indices()) {
    numbers.push_back(cell);
    numbers.push_back(sum[index(cell)]);
    numbers.push_back(sum_squares[index(cell)]);
  }
  numbers.push_back(static_cast<double>(touched_counters.indices().size()));
  for (const int counter : touched_counters.indices()) {
    numbers.push_back(counter);
    const MomentVector& m = moment_sum[index(counter)];
    numbers.insert(numbers.end(), m.begin(), m.end());
    for (const MomentVector& row : moment_products[index(counter)])
      numbers.insert(numbers.end(), row.begin(), row.end());
  }
}

// Clears first and reads in pack's order. On a false return the sums hold what was read before the
// failure.
bool ScoreSums::unpack(const std::vector<double>& numbers) {
  clear();
  std::size_t at = 0;
  auto next = [&numbers, &at](double& value) {
    if (at >= numbers.size()) return false;
    value = numbers[at++];
    return true;
  };
  // A count or an index below limit, written as a double.
  auto next_index = [&next](int limit, int& value) {
    double number = 0.0;
    // Rejects NaN, negatives, fractions and numbers at or above the limit. NaN fails the range
    // test because every comparison with it is false.
    if (!next(number) || !(number >= 0.0 && number < limit) || number != std::floor(number)) return false;
    value = static_cast<int>(number);
    return true;
  };
  double history_count = 0.0;
  int cells = 0;
  // The cell count may equal cell_count, when every cell was touched, so the limit is one above
  // it.
  if (!next(history_count) || !next_index(layout.cell_count() + 1, cells)) return false;
  histories = static_cast<std::int64_t>(history_count);
  for (int c = 0; c < cells; ++c) {
    int cell = 0;
    // A repeated cell index replaces the earlier values instead of adding to them, and the cell
    // stays listed once.
    if (!next_index(layout.cell_count(), cell) || !next(sum[index(cell)]) || !next(sum_squares[index(cell)])) {
      return false;
    }
    touched_cells.touch(cell);
  }
  int counters = 0;
  // Counter indices run 0..counter_count, so a count can be counter_count + 1.
  if (!next_index(layout.counter_count() + 2, counters)) return false;
  for (int c = 0; c < counters; ++c) {
    int counter = 0;
    if (!next_index(layout.counter_count() + 1, counter)) return false;
    for (double& value : moment_sum[index(counter)]) {
      if (!next(value)) return false;
    }
    for (MomentVector& row : moment_products[index(counter)]) {
      for (double& value : row) {
        if (!next(value)) return false;
      }
    }
    touched_counters.touch(counter);
  }
  // Numbers left over make the whole pack invalid.
  return at == numbers.size();
}

HistoryScore::HistoryScore(const CellLayout& layout)
    : layout_(layout),
      amounts_(index(layout.cell_count()), 0.0),
      touched_(index(layout.cell_count()), 0),
      moments_(index(layout.counter_count() + 1), MomentVector{}),
      counters_(layout.counter_count() + 1) {}

// Moves each listed amount into the sums and zeroes it for the next history. Counts and kerma are
// also gathered per counter first, so the products below are of the history's totals. The variance
// then describes whole histories, not single cells.
void HistoryScore::add_touched_cells(ScoreSums& sums) {
  for (int i = 0; i < touched_count_; ++i) {
    const int cell = touched_[index(i)];
    const double x = amounts_[index(cell)];
    amounts_[index(cell)] = 0.0;
    sums.sum[index(cell)] += x;
    sums.sum_squares[index(cell)] += x * x;
    sums.touched_cells.touch(cell);
    // Incident cells belong to no counter and have no moments.
    if (cell < kIncidentCellCount) continue;
    const CellPlace place = layout_.place(cell);
    // Kind 3 is scored as the sum of kinds 1 and 2, so adding it would count them twice.
    // summarise_counter forms totals from the parts.
    if (place.kind == kTotal) continue;
    MomentVector& m = moments_[index(place.counter)];
    if (place.part == CellPlace::Part::kerma) {
      m[index(kerma_moment(place.material, place.kind))] += x;
    } else {
      const bool primary = place.kind == kPrimary;
      m[primary ? kMomentPrimary : kMomentScatter] += x;
      // A primary count of 2 in a bin of energy E adds 2 to the primary moment and 2E to the
      // primary keV moment.
      m[primary ? kMomentPrimaryKev : kMomentScatterKev] += x * bin_energy_kev(place.bin);
    }
    counters_.touch(place.counter);
  }
  // Must be reset here, because end_history only calls this when the count is non-zero.
  touched_count_ = 0;
  for (const int counter : counters_.indices()) {
    MomentVector& m = moments_[index(counter)];
    MomentVector& moment_sum = sums.moment_sum[index(counter)];
    MomentMatrix& products = sums.moment_products[index(counter)];
    for (int i = 0; i < kMomentCount; ++i) {
      moment_sum[index(i)] += m[index(i)];
      for (int j = 0; j < kMomentCount; ++j) {
        // Only products within a moment group are kept. The others stay 0, which summarise_counter
        // relies on.
        if (moments_combined(i, j)) products[index(i)][index(j)] += m[index(i)] * m[index(j)];
      }
    }
    m = {};
    sums.touched_counters.touch(counter);
  }
  counters_.clear();
}

RunStatistics::RunStatistics(const CellLayout& cell_layout)
    : layout(cell_layout),
      tally(index(cell_layout.cell_count()), 0.0),
      variance(index(cell_layout.cell_count()), 0.0),
      moment_total(index(cell_layout.counter_count() + 1), MomentVector{}),
      moment_covariance(index(cell_layout.counter_count() + 1), MomentMatrix{}) {}

// Must get the sums of a whole source bin, because N in S2 - S1^2 / N is that bin's history count.
// For example, with 4 histories scoring 1, 0, 0, 1 in a cell, S1 = 2 and S2 = 2, so the variance
// gains 2 - 4 / 4 = 1. Bins with no histories add nothing.
void RunStatistics::add_source_bin(const ScoreSums& bin_sums) {
  const std::int64_t n = bin_sums.histories;
  if (n <= 0) return;
  const auto count = static_cast<double>(n);
  histories += n;
  for (const int cell : bin_sums.touched_cells.indices()) {
    const double s1 = bin_sums.sum[index(cell)];
    // A cell whose sum is exactly 0 adds neither tally nor variance.
    if (s1 == 0.0) continue;
    tally[index(cell)] += s1;
    // Clamps rounding that would make the difference slightly negative.
    variance[index(cell)] += std::max(0.0, bin_sums.sum_squares[index(cell)] - s1 * s1 / count);
  }
  for (const int counter : bin_sums.touched_counters.indices()) {
    const MomentVector& s = bin_sums.moment_sum[index(counter)];
    const MomentMatrix& products = bin_sums.moment_products[index(counter)];
    for (int i = 0; i < kMomentCount; ++i) {
      moment_total[index(counter)][index(i)] += s[index(i)];
      for (int j = 0; j < kMomentCount; ++j) {
        if (moments_combined(i, j)) {
          // Covariances are not clamped: off-diagonal terms can be negative.
          moment_covariance[index(counter)][index(i)][index(j)] +=
              products[index(i)][index(j)] - s[index(i)] * s[index(j)] / count;
        }
      }
    }
  }
}

// The counter must be in 1..counter_count. sd clamps a rounding-negative variance to 0.
CounterSummary summarise_counter(const RunStatistics& statistics, int counter) {
  const MomentVector& m = statistics.moment_total[index(counter)];
  const MomentMatrix& c = statistics.moment_covariance[index(counter)];
  auto sd = [](double variance) { return std::sqrt(std::max(0.0, variance)); };
  // Linear combinations a . m have variance a^T C a.
  auto variance_of = [&c](const MomentVector& a) {
    double v = 0.0;
    for (int i = 0; i < kMomentCount; ++i)
      for (int j = 0; j < kMomentCount; ++j) v += a[index(i)] * c[index(i)][index(j)] * a[index(j)];
    return v;
  };
  // The ratio u / w of two linear combinations: Var ~ (Var u - 2 r Cov(u,w) + r^2 Var w) / w^2.
  auto ratio = [&](const MomentVector& u, const MomentVector& w) {
    ValueWithUncertainty result{kUndefined, kUndefined};
    double uu = 0.0;
    double ww = 0.0;
    for (int i = 0; i < kMomentCount; ++i) {
      uu += u[index(i)] * m[index(i)];
      ww += w[index(i)] * m[index(i)];
    }
    // A zero, negative or NaN denominator leaves value and sd as NaN.
    if (!(ww > 0.0)) return result;
    double covariance = 0.0;
    for (int i = 0; i < kMomentCount; ++i)
      for (int j = 0; j < kMomentCount; ++j) covariance += u[index(i)] * c[index(i)][index(j)] * w[index(j)];
    const double r = uu / ww;
    result.value = r;
    // The delta method, with u and w evaluated at the run's totals. The covariance term lowers the
    // uncertainty when both parts move together.
    result.sd = sd((variance_of(u) - 2.0 * r * covariance + r * r * variance_of(w)) / (ww * ww));
    return result;
  };
  // Builds an indicator vector. For the total, a^T C a gives Var P + Var S + 2 Cov(P, S).
  auto sum_of = [](std::initializer_list<int> indices) {
    MomentVector a{};
    for (const int i : indices) a[index(i)] = 1.0;
    return a;
  };
  const MomentVector primary = sum_of({kMomentPrimary});
  const MomentVector scatter = sum_of({kMomentScatter});
  const MomentVector total = sum_of({kMomentPrimary, kMomentScatter});
  const MomentVector primary_kev = sum_of({kMomentPrimaryKev});
  const MomentVector scatter_kev = sum_of({kMomentScatterKev});
  const MomentVector total_kev = sum_of({kMomentPrimaryKev, kMomentScatterKev});
  auto linear = [&](const MomentVector& a) {
    double value = 0.0;
    for (int i = 0; i < kMomentCount; ++i) value += a[index(i)] * m[index(i)];
    return ValueWithUncertainty{value, sd(variance_of(a))};
  };
  CounterSummary summary;
  summary.primary = {m[kMomentPrimary], sd(variance_of(primary))};
  summary.scatter = {m[kMomentScatter], sd(variance_of(scatter))};
  summary.total = {m[kMomentPrimary] + m[kMomentScatter], sd(variance_of(total))};
  summary.scatter_to_primary = ratio(scatter, primary);
  summary.mean_kev_primary = ratio(primary_kev, primary);
  summary.mean_kev_scatter = ratio(scatter_kev, scatter);
  summary.mean_kev_total = ratio(total_kev, total);
  const MomentVector air_primary = sum_of({kMomentAirKermaPrimary});
  const MomentVector air_scatter = sum_of({kMomentAirKermaScatter});
  summary.air_kerma_primary = linear(air_primary);
  summary.air_kerma_scatter = linear(air_scatter);
  summary.air_kerma_total = linear(sum_of({kMomentAirKermaPrimary, kMomentAirKermaScatter}));
  summary.dose_primary = linear(sum_of({kMomentDosePrimary}));
  summary.dose_scatter = linear(sum_of({kMomentDoseScatter}));
  summary.dose_total = linear(sum_of({kMomentDosePrimary, kMomentDoseScatter}));
  summary.kerma_scatter_to_primary = ratio(air_scatter, air_primary);
  return summary;
}

}  // namespace drevik
