// History-by-history statistics of the tallies.
//
// Every history adds some amount x to a few score cells (incident counts, and each
// counter, kind and bin of the counts). Per cell we keep the sum of x and the sum of
// x^2 over the histories of a source bin. Histories are stratified: each source bin
// starts a fixed number N_s of them, so the variance of a tally is the sum over source
// bins of N_s times the variance of one history of that bin,
//     Var(T) = sum_s [ S2_s - S1_s^2 / N_s ],
// the usual estimator of a stratified sum (e.g. Rubinstein and Kroese, "Simulation and
// the Monte Carlo Method", 3rd ed., section 5.5). For the per-counter summary the same is
// done with eight quantities per counter and history (primary and scatter counts, the same
// weighted by the bin energy, and the primary and scatter air kerma and dose) and all their
// cross products, so that ratios and mean energies carry the covariances of their parts.
//
// The arrays are sized by the run's cell layout before the first history. Every sum also
// lists the cells and counters it has touched, so that clearing a block's sums and adding
// them to a bin's costs what the block scored, not the size of the layout (a run with
// thousands of counters has millions of cells, most of them untouched by one block).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "scoring/score_cells.h"

namespace drevik {

// The per-counter quantities of the summary: primary and scatter counts, the same counts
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

// A list of indices, each listed once, with the flags that keep it so.
class TouchedList {
 public:
  TouchedList() = default;
  explicit TouchedList(int size) : listed_(static_cast<std::size_t>(size), 0) { indices_.reserve(listed_.size()); }
  void touch(int index) {
    char& listed = listed_[static_cast<std::size_t>(index)];
    if (listed == 0) {
      listed = 1;
      indices_.push_back(index);
    }
  }
  [[nodiscard]] const std::vector<int>& indices() const { return indices_; }
  void clear() {
    for (const int index : indices_) listed_[static_cast<std::size_t>(index)] = 0;
    indices_.clear();
  }

 private:
  std::vector<char> listed_;
  std::vector<int> indices_;
};

// Sums over the histories of one block or one source bin; moments per counter (element 0
// unused).
struct ScoreSums {
  ScoreSums() : ScoreSums(CellLayout()) {}
  explicit ScoreSums(const CellLayout& layout);

  CellLayout layout;
  std::vector<double> sum;
  std::vector<double> sum_squares;
  std::vector<MomentVector> moment_sum;
  std::vector<MomentMatrix> moment_products;
  std::int64_t histories = 0;
  TouchedList touched_cells;     // cells with a sum
  TouchedList touched_counters;  // counters with moments

  void clear();
  // Adds another block's sums, cell by cell.
  void add(const ScoreSums& other);
  // The sums as numbers, and back (to send them to another process): only what was touched.
  void pack(std::vector<double>& numbers) const;
  // Replaces these sums by packed ones of the same layout; false for numbers that are not.
  bool unpack(const std::vector<double>& numbers);
};

// What one history adds to the cells, gathered while it runs. Only the cells the
// history touched are visited at its end, so a history that scores nothing costs nothing.
class HistoryScore {
 public:
  HistoryScore() : HistoryScore(CellLayout()) {}
  explicit HistoryScore(const CellLayout& layout);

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

  CellLayout layout_;
  std::vector<double> amounts_;
  std::vector<int> touched_;
  int touched_count_ = 0;
  std::vector<MomentVector> moments_;  // per counter, of this history
  TouchedList counters_;
};

// The tallies of a whole run with their variances and the summary moments.
struct RunStatistics {
  RunStatistics() : RunStatistics(CellLayout()) {}
  explicit RunStatistics(const CellLayout& layout);

  CellLayout layout;
  std::vector<double> tally;
  std::vector<double> variance;
  std::vector<MomentVector> moment_total;
  std::vector<MomentMatrix> moment_covariance;
  std::int64_t histories = 0;

  // Adds the sums of one complete source bin (all of its histories).
  void add_source_bin(const ScoreSums& bin_sums);
};

// The per-counter summary with standard uncertainties; a value is NaN where undefined.
struct ValueWithUncertainty {
  double value = 0.0;
  double sd = 0.0;
};

struct CounterSummary {
  ValueWithUncertainty primary, scatter, total;
  ValueWithUncertainty scatter_to_primary;
  ValueWithUncertainty mean_kev_primary, mean_kev_scatter, mean_kev_total;
  // Microgray for the run: the air kerma, and the phantom material's absorbed dose.
  ValueWithUncertainty air_kerma_primary, air_kerma_scatter, air_kerma_total;
  ValueWithUncertainty dose_primary, dose_scatter, dose_total;
  ValueWithUncertainty kerma_scatter_to_primary;  // of the air kerma
};

// First-order propagation (delta method) of the moment covariances to the ratio and the
// mean energies, for counter 1..layout.counter_count().
CounterSummary summarise_counter(const RunStatistics& statistics, int counter);

}  // namespace drevik
