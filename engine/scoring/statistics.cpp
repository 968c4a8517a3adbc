#include "scoring/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace drevik {

namespace {

// The depth, kind and bin of a counter cell.
struct CellPlace {
  int depth = 0;
  int kind = 0;
  int bin = 0;
};

// The counter, material and kind of a kerma cell.
struct KermaPlace {
  int counter = 0;
  int material = 0;
  int kind = 0;
};

KermaPlace kerma_place(int cell) {
  const int offset = cell - kSpectrumCellCount;
  const int column = offset / kKindCount;
  return {column / kKermaMaterialCount + 1, column % kKermaMaterialCount, offset % kKindCount + 1};
}

CellPlace counter_place(int cell) {
  const int offset = cell - kIncidentCellCount;
  const int column = offset / kEnergyBinCount;
  return {column / kKindCount + 1, column % kKindCount + 1, offset % kEnergyBinCount + 1};
}

constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

}  // namespace

void ScoreSums::clear() {
  sum.fill(0.0);
  sum_squares.fill(0.0);
  moment_sum = {};
  moment_products = {};
  histories = 0;
}

void ScoreSums::add(const ScoreSums& other) {
  for (std::size_t c = 0; c < sum.size(); ++c) {
    sum[c] += other.sum[c];
    sum_squares[c] += other.sum_squares[c];
  }
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    for (int i = 0; i < kMomentCount; ++i) {
      moment_sum[depth][i] += other.moment_sum[depth][i];
      for (int j = 0; j < kMomentCount; ++j) moment_products[depth][i][j] += other.moment_products[depth][i][j];
    }
  }
  histories += other.histories;
}

void HistoryScore::add_touched_cells(ScoreSums& sums) {
  std::array<MomentVector, kDepthCount + 1> moments{};
  std::array<bool, kDepthCount + 1> depth_touched{};
  for (int i = 0; i < touched_count_; ++i) {
    const int cell = touched_[static_cast<std::size_t>(i)];
    const double x = amounts_[static_cast<std::size_t>(cell)];
    amounts_[static_cast<std::size_t>(cell)] = 0.0;
    sums.sum[static_cast<std::size_t>(cell)] += x;
    sums.sum_squares[static_cast<std::size_t>(cell)] += x * x;
    if (cell < kIncidentCellCount) continue;
    if (cell >= kSpectrumCellCount) {
      const KermaPlace place = kerma_place(cell);
      if (place.kind == kTotal) continue;
      moments[place.counter][kerma_moment(place.material, place.kind)] += x;
      depth_touched[place.counter] = true;
      continue;
    }
    const CellPlace place = counter_place(cell);
    if (place.kind == kTotal) continue;
    const bool primary = place.kind == kPrimary;
    MomentVector& m = moments[place.depth];
    m[primary ? kMomentPrimary : kMomentScatter] += x;
    m[primary ? kMomentPrimaryKev : kMomentScatterKev] += x * bin_energy_kev(place.bin);
    depth_touched[place.depth] = true;
  }
  touched_count_ = 0;
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    if (!depth_touched[depth]) continue;
    const MomentVector& m = moments[depth];
    for (int i = 0; i < kMomentCount; ++i) {
      sums.moment_sum[depth][i] += m[i];
      for (int j = 0; j < kMomentCount; ++j) {
        if (moments_combined(i, j)) sums.moment_products[depth][i][j] += m[i] * m[j];
      }
    }
  }
}

void RunStatistics::add_source_bin(const ScoreSums& bin_sums) {
  const std::int64_t n = bin_sums.histories;
  if (n <= 0) return;
  const auto count = static_cast<double>(n);
  histories += n;
  for (std::size_t c = 0; c < tally.size(); ++c) {
    const double s1 = bin_sums.sum[c];
    if (s1 == 0.0) continue;
    tally[c] += s1;
    variance[c] += std::max(0.0, bin_sums.sum_squares[c] - s1 * s1 / count);
  }
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    const MomentVector& s = bin_sums.moment_sum[depth];
    for (int i = 0; i < kMomentCount; ++i) {
      moment_total[depth][i] += s[i];
      for (int j = 0; j < kMomentCount; ++j) {
        if (moments_combined(i, j))
          moment_covariance[depth][i][j] += bin_sums.moment_products[depth][i][j] - s[i] * s[j] / count;
      }
    }
  }
}

DepthSummary summarise_depth(const RunStatistics& statistics, int depth) {
  const MomentVector& m = statistics.moment_total[depth];
  const MomentMatrix& c = statistics.moment_covariance[depth];
  auto sd = [](double variance) { return std::sqrt(std::max(0.0, variance)); };
  // Linear combinations a . m have variance a^T C a.
  auto variance_of = [&c](const MomentVector& a) {
    double v = 0.0;
    for (int i = 0; i < kMomentCount; ++i)
      for (int j = 0; j < kMomentCount; ++j) v += a[i] * c[i][j] * a[j];
    return v;
  };
  // The ratio u / w of two linear combinations: Var ~ (Var u - 2 r Cov(u,w) + r^2 Var w) / w^2.
  auto ratio = [&](const MomentVector& u, const MomentVector& w) {
    ValueWithUncertainty result{kUndefined, kUndefined};
    double uu = 0.0;
    double ww = 0.0;
    for (int i = 0; i < kMomentCount; ++i) {
      uu += u[i] * m[i];
      ww += w[i] * m[i];
    }
    if (!(ww > 0.0)) return result;
    double covariance = 0.0;
    for (int i = 0; i < kMomentCount; ++i)
      for (int j = 0; j < kMomentCount; ++j) covariance += u[i] * c[i][j] * w[j];
    const double r = uu / ww;
    result.value = r;
    result.sd = sd((variance_of(u) - 2.0 * r * covariance + r * r * variance_of(w)) / (ww * ww));
    return result;
  };
  auto sum_of = [](std::initializer_list<int> indices) {
    MomentVector a{};
    for (const int i : indices) a[static_cast<std::size_t>(i)] = 1.0;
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
    for (int i = 0; i < kMomentCount; ++i) value += a[static_cast<std::size_t>(i)] * m[static_cast<std::size_t>(i)];
    return ValueWithUncertainty{value, sd(variance_of(a))};
  };
  DepthSummary summary;
  summary.depth_cm = kCounterDepthCm[depth];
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
