// What a run hands to its writers: every score cell with its variance and the per-depth
// moments, and the counts and their standard uncertainties in the results file's layout.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/energy_grid.h"
#include "physics/beam_quality.h"
#include "scoring/score_cells.h"
#include "scoring/statistics.h"
#include "transport/counter_geometry.h"
#include "transport/counter_set.h"

namespace drevik {

// Photon counts in the results file's layout: the incident column, and per depth and kind
// the counters' counts. Kept in double so that counts stay exact beyond 2^24.
struct Tallies {
  BinCountArray incident_count{};  // source photons entering within 0.5 cm of the axis
  // counter_tally[depth 1..6][kind 1..3][bin 1..600]
  std::array<std::array<BinCountArray, kKindCount + 1>, kDepthCount + 1> counter_tally{};
};

struct RunResult {
  RunStatistics statistics;    // every cell with its variance, and the per-counter moments
  Tallies tallies;             // the depth counters' counts in the results file's layout
  Tallies deviations;          // their standard uncertainties
  CounterList extra_counters;  // the counters after the six (counters 7, 8, ...), as given
  std::int64_t histories = 0;
  std::int64_t flights = 0;
  double cpu_seconds = 0.0;
  // The incident beam's quality; its air kerma free in air is that of the histories the run
  // started, at the phantom's entrance point on the axis.
  BeamQuality beam;
};

// The backscatter factor: the air kerma at the counter on the entrance surface (counter 1,
// centred on the surface, so that half of it lies inside the phantom) over the air kerma free
// in air there, with its standard uncertainty (that of the counter's kerma; the free-in-air
// value is exact).
ValueWithUncertainty backscatter_factor(const RunResult& result);

// Counts and their standard uncertainties in the layout of the results file (kind 3 the
// sum of kinds 1 and 2, as scored), from cells of the layout.
void tallies_from_cells(const CellLayout& layout, const std::vector<double>& cells, Tallies& tallies);
void standard_deviations_from_variances(const CellLayout& layout, const std::vector<double>& variances,
                                        Tallies& deviations);

}  // namespace drevik
