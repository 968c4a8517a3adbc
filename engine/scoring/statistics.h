// History-by-history statistics of the tallies.
//
// Every history adds some amount x to a few score cells (incident counts, and each
// depth, kind and bin of the counters). Per cell we keep the sum of x and the sum of
// x^2 over the histories of a source bin. Histories are stratified: each source bin
// starts a fixed number N_s of them, so the variance of a tally is the sum over source
// bins of N_s times the variance of one history of that bin,
//     Var(T) = sum_s [ S2_s - S1_s^2 / N_s ],
// the usual estimator of a stratified sum (e.g. Rubinstein and Kroese, "Simulation and
// the Monte Carlo Method", 3rd ed., section 5.5). For the per-depth summary the same is
// done with eight quantities per depth and history (primary and scatter counts, the same
// weighted by the bin energy, and the primary and scatter air kerma and dose) and all their
// cross products, so that ratios and mean energies carry the covariances of their parts.
#pragma once

#include <array>
#include <cstdint>

#include "scoring/score_cells.h"

namespace drevik {

// The per-depth quantities of the summary: primary and scatter counts, the same counts
// weighted by the bin energy in keV, and the primary and scatter kerma (air, then the phantom
// material's, in microgray).
constexpr int kMomentCount = 8;
enum MomentIndex {
  kMomentPrimary = 0,
  kMomentScatter = 1,
  kMomentPrimaryKev = 2,
  kMomentScatterKev = 3,
  kMomentAirKermaPrimary = 4,
  kMomentAirKermaScatter = 5,
  kMomentDosePrimary = 6,
  kMomentDoseScatter = 7
};
// The summary combines moments of one group only (the counts and their energy-weighted sums;
// the air kerma; the dose), so only the products within a group are kept: the others stay 0.
constexpr int moment_group(int i) { return i < kMomentAirKermaPrimary ? 0 : (i < kMomentDosePrimary ? 1 : 2); }
constexpr bool moments_combined(int i, int j) { return moment_group(i) == moment_group(j); }

// The moment of a kerma cell's material and kind (primary or scatter).
constexpr int kerma_moment(int material, int kind) {
  return (material == kKermaAir ? kMomentAirKermaPrimary : kMomentDosePrimary) + (kind == kPrimary ? 0 : 1);
}
using MomentVector = std::array<double, kMomentCount>;
using MomentMatrix = std::array<MomentVector, kMomentCount>;

// Sums over the histories of one block or one source bin.
struct ScoreSums {
  CellArray sum{};
  CellArray sum_squares{};
  std::array<MomentVector, kDepthCount + 1> moment_sum{};
  std::array<MomentMatrix, kDepthCount + 1> moment_products{};
  std::int64_t histories = 0;

  void clear();
  // Adds another block's sums, cell by cell.
  void add(const ScoreSums& other);
};

// What one history adds to the cells, gathered while it runs. Only the cells the
// history touched are visited at its end, so a history that scores nothing costs nothing.
class HistoryScore {
 public:
  void add(int cell, double amount) {
    if (amount == 0.0) return;  // a cell is listed once, when it first becomes non-zero
    double& value = amounts_[static_cast<std::size_t>(cell)];
    if (value == 0.0) touched_[static_cast<std::size_t>(touched_count_++)] = cell;
    value += amount;
  }
  // Adds the history to the sums and clears it for the next one. Inline: most histories of the
  // counting scorer touch no cell.
  void end_history(ScoreSums& sums) {
    ++sums.histories;
    if (touched_count_ != 0) add_touched_cells(sums);
  }

 private:
  void add_touched_cells(ScoreSums& sums);

  CellArray amounts_{};
  std::array<int, kCellCount> touched_{};
  int touched_count_ = 0;
};

// The tallies of a whole run with their variances and the summary moments.
struct RunStatistics {
  CellArray tally{};
  CellArray variance{};
  std::array<MomentVector, kDepthCount + 1> moment_total{};
  std::array<MomentMatrix, kDepthCount + 1> moment_covariance{};
  std::int64_t histories = 0;

  // Adds the sums of one complete source bin (all of its histories).
  void add_source_bin(const ScoreSums& bin_sums);
};

// The per-depth summary with standard uncertainties; a value is NaN where undefined.
struct ValueWithUncertainty {
  double value = 0.0;
  double sd = 0.0;
};

struct DepthSummary {
  float depth_cm = 0.0F;
  ValueWithUncertainty primary, scatter, total;
  ValueWithUncertainty scatter_to_primary;
  ValueWithUncertainty mean_kev_primary, mean_kev_scatter, mean_kev_total;
  // Microgray for the run: the air kerma, and the phantom material's absorbed dose.
  ValueWithUncertainty air_kerma_primary, air_kerma_scatter, air_kerma_total;
  ValueWithUncertainty dose_primary, dose_scatter, dose_total;
  ValueWithUncertainty kerma_scatter_to_primary;  // of the air kerma
};

// First-order propagation (delta method) of the moment covariances to the ratio and the
// mean energies.
DepthSummary summarise_depth(const RunStatistics& statistics, int depth);

}  // namespace drevik
