// A response library: what one history of every source bin scores, on average and with its
// spread, for one phantom, field and counter set. The transport in the phantom does not
// depend on the beam, only on the source bin a history starts in, so any beam's tallies
// follow without transport (a stratified estimator whose strata are the source bins):
//     T(beam)   = sum_s N_s m_s
//     Var(T)    = sum_s N_s^2 v_s / n_s
// with N_s the beam's histories in bin s, m_s and v_s the mean and variance per history of
// bin s, and n_s the library's histories in bin s (Rubinstein and Kroese, "Simulation and the
// Monte Carlo Method", 3rd ed., section 5.5). The per-counter moments fold the same way, with
// their covariances, so the summary's ratios and mean energies keep their uncertainties.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scoring/run_result.h"
#include "scoring/statistics.h"
#include "transport/counter_geometry.h"
#include "transport/run_setup.h"

namespace drevik {

// A counter of the library's counter set: a sphere, its centre (cm; z the depth) and radius.
struct LibraryCounter {
  double x_cm = 0.0;
  double y_cm = 0.0;
  double depth_cm = 0.0;
  double radius_cm = 0.0;
  bool operator==(const LibraryCounter&) const = default;
};

// What the transport depends on besides the source energy.
struct LibraryGeometry {
  double field_diameter_cm = 0.0;
  int phantom_code = 0;
  std::vector<LibraryCounter> counters;  // counters 1..n of the run: the depth counters, then the extra ones
  bool operator==(const LibraryGeometry&) const = default;
};

// The counters of a run's counter geometry, in their order.
std::vector<LibraryCounter> library_counters(const CounterGeometry& counters);

// Where the library's numbers come from.
struct LibraryProvenance {
  std::string engine_version;
  // The data files by name, each with the SHA-256 of its bytes (lower-case hex).
  std::vector<std::pair<std::string, std::string>> data_checksums;
  std::uint64_t seed = 0;
  double build_cpu_seconds = 0.0;
};

struct ResponseLibrary {
  LibraryGeometry geometry;
  LibraryProvenance provenance;
  int bin_count = 0;                      // source bins 1..bin_count
  std::vector<std::int64_t> histories;    // [bin], element 0 unused
  std::vector<double> mean;               // [(bin - 1) * cell count + cell], per history, cells of layout()
  std::vector<double> variance;           // the same, variance per history
  std::vector<double> moment_mean;        // [((bin - 1) * counters + counter - 1) * 8 + i]
  std::vector<double> moment_covariance;  // [(((bin - 1) * counters + counter - 1) * 8 + i) * 8 + j]

  // Empty tables for bins 1..bins of the geometry's counters.
  void resize(int bins);
  [[nodiscard]] int counter_count() const { return static_cast<int>(geometry.counters.size()); }
  // The cells of a source bin's row: the library's counters over its whole energy range.
  [[nodiscard]] CellLayout layout() const { return {counter_count(), bin_count}; }
  [[nodiscard]] double top_energy_kev() const { return bin_energy_kev(bin_count); }
};

// Puts one source bin into the library: the means and variances per history of its sums
// (of the library's layout).
void set_library_bin(ResponseLibrary& library, int bin, const ScoreSums& sums);
// Adds to a bin's means what every history of the bin scores exactly, without spread (the
// exact primaries): the tallies and moments of one history of that bin.
void add_library_exact(ResponseLibrary& library, int bin, const RunStatistics& exact_per_history);

// The first source bin with histories in the beam but none in the library, or 0 when the
// library covers the beam (bins above the library's top count as uncovered).
int uncovered_bin(const ResponseLibrary& library, const BinHistories& beam_histories);

// The statistics of a beam that starts beam_histories[s] histories in source bin s, folded
// from the library (see above) into `statistics`, whose layout (the library's counters, the
// beam's bins) it keeps. Every bin the beam uses must be covered (uncovered_bin).
void fold_library(const ResponseLibrary& library, const BinHistories& beam_histories, RunStatistics& statistics);

}  // namespace drevik
