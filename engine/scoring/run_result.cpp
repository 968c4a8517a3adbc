/*
 * Copies a run's score cells into the results file's layout of tallies, gets standard deviations
 * by making the same copy of the cell variances and taking square roots, and forms the backscatter
 * factor from counter 1's summarised air kerma.
 */
#include "scoring/run_result.h"

#include <cmath>

namespace drevik {

void tallies_from_cells(const CellLayout& layout, const std::vector<double>& cells, Tallies& tallies) {
  for (int bin = 0; bin <= kEnergyBinCount; ++bin) {
    tallies.incident_count[static_cast<std::size_t>(bin)] =
        cells[static_cast<std::size_t>(CellLayout::incident_cell(bin))];
  }
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    for (int kind = kPrimary; kind <= kTotal; ++kind) {
      auto& column = tallies.counter_tally[static_cast<std::size_t>(depth)][static_cast<std::size_t>(kind)];
      // Bins above the run's bin count have no cells, so zeroing the column first leaves them at
      // 0.
      column.fill(0.0);
      for (int bin = 1; bin <= layout.bin_count(); ++bin) {
        column[static_cast<std::size_t>(bin)] = cells[static_cast<std::size_t>(layout.counter_cell(depth, kind, bin))];
      }
    }
  }
}

void standard_deviations_from_variances(const CellLayout& layout, const std::vector<double>& variances,
                                        Tallies& deviations) {
  // Variances from add_source_bin are clamped at 0, so the square roots below stay real.
  tallies_from_cells(layout, variances, deviations);
  for (double& v : deviations.incident_count) v = std::sqrt(v);
  for (auto& depth : deviations.counter_tally)
    for (auto& kind : depth)
      for (double& v : kind) v = std::sqrt(v);
}

ValueWithUncertainty backscatter_factor(const RunResult& result) {
  const double free_in_air = result.beam.air_kerma_free_in_air_ugy;
  const CounterSummary surface = summarise_counter(result.statistics, 1);
  // The negated test also sends a NaN free-in-air kerma to the NaN result, not only zero or
  // negative ones.
  if (!(free_in_air > 0.0)) return {std::nan(""), std::nan("")};
  return {surface.air_kerma_total.value / free_in_air, surface.air_kerma_total.sd / free_in_air};
}

}  // namespace drevik
