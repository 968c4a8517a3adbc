#include "scoring/run_result.h"

#include <cmath>

namespace drevik {

void tallies_from_cells(const CellArray& cells, Tallies& tallies) {
  for (int bin = 0; bin <= kEnergyBinCount; ++bin) tallies.incident_count[bin] = cells[incident_cell(bin)];
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    for (int kind = kPrimary; kind <= kTotal; ++kind) {
      auto& column = tallies.counter_tally[depth][kind];
      column[0] = 0.0;
      for (int bin = 1; bin <= kEnergyBinCount; ++bin) column[bin] = cells[counter_cell(depth, kind, bin)];
    }
  }
}

void standard_deviations_from_variances(const CellArray& variances, Tallies& deviations) {
  tallies_from_cells(variances, deviations);
  for (double& v : deviations.incident_count) v = std::sqrt(v);
  for (auto& depth : deviations.counter_tally)
    for (auto& kind : depth)
      for (double& v : kind) v = std::sqrt(v);
}

ValueWithUncertainty backscatter_factor(const RunResult& result) {
  const double free_in_air = result.beam.air_kerma_free_in_air_ugy;
  const DepthSummary surface = summarise_depth(result.statistics, 1);
  if (!(free_in_air > 0.0)) return {std::nan(""), std::nan("")};
  return {surface.air_kerma_total.value / free_in_air, surface.air_kerma_total.sd / free_in_air};
}

}  // namespace drevik
