#include "scoring/response_library.h"

#include <algorithm>

namespace drevik {

std::vector<LibraryCounter> depth_counter_set() {
  std::vector<LibraryCounter> counters;
  for (int depth = 1; depth <= kDepthCount; ++depth)
    counters.push_back({static_cast<double>(kCounterDepthCm[depth]), static_cast<double>(kCounterRadiusCm)});
  return counters;
}

void ResponseLibrary::resize(int bins) {
  bin_count = bins;
  const auto n = static_cast<std::size_t>(bins);
  histories.assign(n + 1, 0);
  mean.assign(n * kCellCount, 0.0);
  variance.assign(n * kCellCount, 0.0);
  moment_mean.assign(n * kDepthMomentCount, 0.0);
  moment_covariance.assign(n * kDepthMomentProductCount, 0.0);
}

void set_library_bin(ResponseLibrary& library, int bin, const ScoreSums& sums) {
  const std::int64_t n = sums.histories;
  const auto b = static_cast<std::size_t>(bin - 1);
  library.histories[static_cast<std::size_t>(bin)] = n;
  if (n <= 0) return;
  const auto count = static_cast<double>(n);
  double* mean = &library.mean[b * kCellCount];
  double* variance = &library.variance[b * kCellCount];
  for (std::size_t c = 0; c < kCellCount; ++c) {
    const double m = sums.sum[c] / count;
    mean[c] = m;
    variance[c] = std::max(0.0, sums.sum_squares[c] / count - m * m);
  }
  double* moment_mean = &library.moment_mean[b * kDepthMomentCount];
  double* moment_covariance = &library.moment_covariance[b * kDepthMomentProductCount];
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    const auto d = static_cast<std::size_t>(depth);
    const std::size_t row = (d - 1) * kMomentCount;
    for (std::size_t i = 0; i < kMomentCount; ++i) {
      const double mi = sums.moment_sum[d][i] / count;
      moment_mean[row + i] = mi;
      for (std::size_t j = 0; j < kMomentCount; ++j) {
        const double mj = sums.moment_sum[d][j] / count;
        moment_covariance[(row + i) * kMomentCount + j] = moments_combined(static_cast<int>(i), static_cast<int>(j))
                                                              ? sums.moment_products[d][i][j] / count - mi * mj
                                                              : 0.0;
      }
    }
  }
}

void add_library_exact(ResponseLibrary& library, int bin, const RunStatistics& exact_per_history) {
  const auto b = static_cast<std::size_t>(bin - 1);
  double* mean = &library.mean[b * kCellCount];
  for (std::size_t c = 0; c < kCellCount; ++c) mean[c] += exact_per_history.tally[c];
  double* moment_mean = &library.moment_mean[b * kDepthMomentCount];
  for (std::size_t d = 1; d <= kDepthCount; ++d)
    for (std::size_t i = 0; i < kMomentCount; ++i)
      moment_mean[(d - 1) * kMomentCount + i] += exact_per_history.moment_total[d][i];
}

int uncovered_bin(const ResponseLibrary& library, const std::array<std::int64_t, kEnergyBinCount + 1>& beam_histories) {
  for (int bin = 1; bin <= kEnergyBinCount; ++bin) {
    if (beam_histories[static_cast<std::size_t>(bin)] <= 0) continue;
    if (bin > library.bin_count || library.histories[static_cast<std::size_t>(bin)] <= 0) return bin;
  }
  return 0;
}

void fold_library(const ResponseLibrary& library, const std::array<std::int64_t, kEnergyBinCount + 1>& beam_histories,
                  RunStatistics& statistics) {
  statistics = RunStatistics{};
  for (int bin = 1; bin <= library.bin_count; ++bin) {
    const std::int64_t beam = beam_histories[static_cast<std::size_t>(bin)];
    const std::int64_t own = library.histories[static_cast<std::size_t>(bin)];
    if (beam <= 0 || own <= 0) continue;
    const auto weight = static_cast<double>(beam);
    // Var of N_s times the mean of n_s histories: N_s^2 v_s / n_s.
    const double variance_weight = weight * weight / static_cast<double>(own);
    const auto b = static_cast<std::size_t>(bin - 1);
    statistics.histories += beam;
    const double* mean = &library.mean[b * kCellCount];
    const double* variance = &library.variance[b * kCellCount];
    for (std::size_t c = 0; c < kCellCount; ++c) {
      statistics.tally[c] += weight * mean[c];
      statistics.variance[c] += variance_weight * variance[c];
    }
    const double* moment_mean = &library.moment_mean[b * kDepthMomentCount];
    const double* moment_covariance = &library.moment_covariance[b * kDepthMomentProductCount];
    for (std::size_t d = 1; d <= kDepthCount; ++d) {
      const std::size_t row = (d - 1) * kMomentCount;
      for (std::size_t i = 0; i < kMomentCount; ++i) {
        statistics.moment_total[d][i] += weight * moment_mean[row + i];
        for (std::size_t j = 0; j < kMomentCount; ++j)
          statistics.moment_covariance[d][i][j] += variance_weight * moment_covariance[(row + i) * kMomentCount + j];
      }
    }
  }
}

}  // namespace drevik
