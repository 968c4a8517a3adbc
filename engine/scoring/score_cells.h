// The score cells of a run: every number a history can add to. The incident counts of bins
// 0..600, then per counter (1..counter count: the six depth counters in depth order, then the
// extra counters) and kind the counts of bins 1..the run's bin count, then the kerma of every
// counter, material and kind. The layout is fixed when the run is set up, so that every array
// of cells is allocated before the first history; bins above the run's highest hold nothing
// (no photon of a run is above its tube voltage) and have no cells.
#pragma once

#include "foundation/energy_grid.h"
#include "transport/counter_geometry.h"

namespace drevik {

constexpr int kIncidentCellCount = kEnergyBinCount + 1;

// Kerma at the counters, in microgray for the whole run: per counter, per material (the air
// kerma, and the phantom material's collision kerma, which is its absorbed dose) and per kind.
// Totals over the energies only: no kerma spectra.
enum KermaMaterial : int { kKermaAir = 0, kKermaPhantom = 1 };
constexpr int kKermaMaterialCount = 2;

// The place of a cell in the layout.
struct CellPlace {
  enum class Part { incident, counts, kerma } part = Part::incident;
  int counter = 0;   // counts and kerma
  int kind = 0;      // counts and kerma
  int bin = 0;       // incident and counts
  int material = 0;  // kerma
};

class CellLayout {
 public:
  // The six depth counters over the whole energy grid.
  CellLayout() = default;
  CellLayout(int counter_count, int bin_count)
      : counter_count_(counter_count),
        bin_count_(bin_count),
        per_bin_count_(bin_count > 0 ? 1.0 / bin_count : 0.0),
        spectrum_cell_count_(kIncidentCellCount + counter_count * kKindCount * bin_count) {}

  [[nodiscard]] int counter_count() const { return counter_count_; }
  [[nodiscard]] int bin_count() const { return bin_count_; }

  [[nodiscard]] static int incident_cell(int bin) { return bin; }
  // Counter 1..counter_count, kind 1..3, bin 1..bin_count.
  [[nodiscard]] int counter_cell(int counter, int kind, int bin) const {
    return kIncidentCellCount + ((counter - 1) * kKindCount + (kind - 1)) * bin_count_ + (bin - 1);
  }
  [[nodiscard]] int kerma_cell(int counter, int material, int kind) const {
    return spectrum_cell_count_ + ((counter - 1) * kKermaMaterialCount + material) * kKindCount + (kind - 1);
  }
  // The cells before the kerma cells: incident and counts.
  [[nodiscard]] int spectrum_cell_count() const { return spectrum_cell_count_; }
  [[nodiscard]] int cell_count() const {
    return spectrum_cell_count_ + counter_count_ * kKermaMaterialCount * kKindCount;
  }

  [[nodiscard]] CellPlace place(int cell) const {
    CellPlace place;
    if (cell < kIncidentCellCount) {
      place.bin = cell;
      return place;
    }
    if (cell < spectrum_cell_count_) {
      const int offset = cell - kIncidentCellCount;
      const int column = quotient_by_bin_count(offset);
      place.part = CellPlace::Part::counts;
      place.counter = column / kKindCount + 1;
      place.kind = column % kKindCount + 1;
      place.bin = offset - column * bin_count_ + 1;
      return place;
    }
    const int offset = cell - spectrum_cell_count_;
    const int column = offset / kKindCount;
    place.part = CellPlace::Part::kerma;
    place.counter = column / kKermaMaterialCount + 1;
    place.material = column % kKermaMaterialCount;
    place.kind = offset % kKindCount + 1;
    return place;
  }

 private:
  // n / bin count for 0 <= n < 2^31, by the reciprocal and a correction of its rounding: a
  // division by a number known only at run time costs several times more, once for every cell
  // a history scores.
  [[nodiscard]] int quotient_by_bin_count(int n) const {
    int q = static_cast<int>(n * per_bin_count_);
    if (q * bin_count_ > n) --q;
    if ((q + 1) * bin_count_ <= n) ++q;
    return q;
  }

  int counter_count_ = kDepthCount;
  int bin_count_ = kEnergyBinCount;
  double per_bin_count_ = 1.0 / kEnergyBinCount;
  int spectrum_cell_count_ = kIncidentCellCount + kDepthCount * kKindCount * kEnergyBinCount;
};

}  // namespace drevik
