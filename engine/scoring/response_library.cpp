/*
 * Turns raw per-bin sums into a library of per-history means and variances by source bin, and
 * folds that library into any beam's statistics. resize sizes every table and must come first.
 * set_library_bin then fills one bin from its sums, and add_library_exact adds the exact primaries
 * to that bin's means afterwards. fold_library weights each bin by the beam's history count and
 * maps library cells into the statistics' layout. uncovered_bin finds a bin the library cannot
 * supply.
 */
#include "scoring/response_library.h"

#include <algorithm>

namespace drevik {

namespace {

constexpr auto kMoments = static_cast<std::size_t>(kMomentCount);

}  // namespace

std::vector<LibraryCounter> library_counters(const CounterGeometry& counters) {
  std::vector<LibraryCounter> list;
  for (int number = 1; number <= counters.count(); ++number) {
    const Counter& counter = counters.counter(number);
    list.push_back({counter.centre.x, counter.centre.y, counter.centre.z, counter.radius_cm});
  }
  return list;
}

void ResponseLibrary::resize(int bins) {
  bin_count = bins;
  const auto n = static_cast<std::size_t>(bins);
  const auto cells = static_cast<std::size_t>(layout().cell_count());
  const auto counters = static_cast<std::size_t>(counter_count());
  // One slot per bin plus an unused slot 0, so bin numbers index it directly.
  histories.assign(n + 1, 0);
  mean.assign(n * cells, 0.0);
  variance.assign(n * cells, 0.0);
  moment_mean.assign(n * counters * kMoments, 0.0);
  moment_covariance.assign(n * counters * kMoments * kMoments, 0.0);
}

void set_library_bin(ResponseLibrary& library, int bin, const ScoreSums& sums) {
  const std::int64_t n = sums.histories;
  // Bins are 1-based; the tables' rows are 0-based.
  const auto b = static_cast<std::size_t>(bin - 1);
  library.histories[static_cast<std::size_t>(bin)] = n;
  // A bin without histories records its count but leaves its rows untouched (zero after resize).
  if (n <= 0) return;
  const auto count = static_cast<double>(n);
  // Rows are located using the sums' cell count, so it must equal the library layout's cell count.
  const std::size_t cells = sums.sum.size();
  double* mean = &library.mean[b * cells];
  double* variance = &library.variance[b * cells];
  for (std::size_t c = 0; c < cells; ++c) {
    const double m = sums.sum[c] / count;
    mean[c] = m;
    // E[x^2] - m^2 can come out slightly negative from rounding, hence the clamp. With n = 2, sum
    // = 3 and sum_squares = 5, m = 1.5 and the variance is 2.5 - 2.25 = 0.25.
    variance[c] = std::max(0.0, sums.sum_squares[c] / count - m * m);
  }
  const auto counters = static_cast<std::size_t>(library.counter_count());
  // moment_sum is indexed by counter from 1, while library rows start at counter 0.
  for (std::size_t k = 1; k <= counters; ++k) {
    const std::size_t row = (b * counters + k - 1) * kMoments;
    for (std::size_t i = 0; i < kMoments; ++i) {
      const double mi = sums.moment_sum[k][i] / count;
      library.moment_mean[row + i] = mi;
      for (std::size_t j = 0; j < kMoments; ++j) {
        const double mj = sums.moment_sum[k][j] / count;
        // Pairs that moments_combined rejects get zero covariance.
        library.moment_covariance[(row + i) * kMoments + j] = moments_combined(static_cast<int>(i), static_cast<int>(j))
                                                                  ? sums.moment_products[k][i][j] / count - mi * mj
                                                                  : 0.0;
      }
    }
  }
}

// Only the means change, because the exact primaries carry no spread. This must run after
// set_library_bin, which overwrites the means.
void add_library_exact(ResponseLibrary& library, int bin, const RunStatistics& exact_per_history) {
  const auto b = static_cast<std::size_t>(bin - 1);
  const std::size_t cells = exact_per_history.tally.size();
  double* mean = &library.mean[b * cells];
  for (std::size_t c = 0; c < cells; ++c) mean[c] += exact_per_history.tally[c];
  const auto counters = static_cast<std::size_t>(library.counter_count());
  for (std::size_t k = 1; k <= counters; ++k)
    for (std::size_t i = 0; i < kMoments; ++i)
      library.moment_mean[(b * counters + k - 1) * kMoments + i] += exact_per_history.moment_total[k][i];
}

int uncovered_bin(const ResponseLibrary& library, const BinHistories& beam_histories) {
  for (int bin = 1; bin <= kEnergyBinCount; ++bin) {
    if (beam_histories[static_cast<std::size_t>(bin)] <= 0) continue;
    // A bin above the library's top counts as uncovered whenever the beam uses it.
    if (bin > library.bin_count || library.histories[static_cast<std::size_t>(bin)] <= 0) return bin;
  }
  return 0;
}

void fold_library(const ResponseLibrary& library, const BinHistories& beam_histories, RunStatistics& statistics) {
  const CellLayout from = library.layout();
  const CellLayout& to = statistics.layout;
  // Where each of the library's cells goes in the statistics' layout (-1: above the beam's
  // bins, where a beam's photons never are).
  std::vector<int> target(static_cast<std::size_t>(from.cell_count()), -1);
  for (int cell = 0; cell < from.cell_count(); ++cell) {
    const CellPlace place = from.place(cell);
    int& t = target[static_cast<std::size_t>(cell)];
    switch (place.part) {
      case CellPlace::Part::incident:
        // Incident cells have the same index in both layouts.
        t = cell;
        break;
      case CellPlace::Part::counts:
        // A library count bin above the statistics' top keeps -1 and is dropped.
        if (place.bin <= to.bin_count()) t = to.counter_cell(place.counter, place.kind, place.bin);
        break;
      case CellPlace::Part::kerma:
        t = to.kerma_cell(place.counter, place.material, place.kind);
        break;
    }
  }
  const auto cells = static_cast<std::size_t>(from.cell_count());
  const auto counters = static_cast<std::size_t>(library.counter_count());
  for (int bin = 1; bin <= library.bin_count; ++bin) {
    const std::int64_t beam = beam_histories[static_cast<std::size_t>(bin)];
    const std::int64_t own = library.histories[static_cast<std::size_t>(bin)];
    // Bins the beam leaves empty add nothing, and uncovered bins are skipped silently here, so
    // callers check uncovered_bin first.
    if (beam <= 0 || own <= 0) continue;
    const auto weight = static_cast<double>(beam);
    // Var of N_s times the mean of n_s histories: N_s^2 v_s / n_s.
    const double variance_weight = weight * weight / static_cast<double>(own);
    const auto b = static_cast<std::size_t>(bin - 1);
    statistics.histories += beam;
    const double* mean = &library.mean[b * cells];
    const double* variance = &library.variance[b * cells];
    for (std::size_t c = 0; c < cells; ++c) {
      const int t = target[c];
      if (t < 0) continue;
      statistics.tally[static_cast<std::size_t>(t)] += weight * mean[c];
      statistics.variance[static_cast<std::size_t>(t)] += variance_weight * variance[c];
    }
    for (std::size_t k = 1; k <= counters; ++k) {
      const std::size_t row = (b * counters + k - 1) * kMoments;
      for (std::size_t i = 0; i < kMoments; ++i) {
        statistics.moment_total[k][i] += weight * library.moment_mean[row + i];
        for (std::size_t j = 0; j < kMoments; ++j)
          statistics.moment_covariance[k][i][j] +=
              variance_weight * library.moment_covariance[(row + i) * kMoments + j];
      }
    }
  }
}

}  // namespace drevik
