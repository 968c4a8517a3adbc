// The score cells of a run: every number a history can add to. The incident counts of bins
// 0..600, then the counters' depth 1..6 x kind 1..3 x bin 1..600, then the kerma of every
// counter, material and kind.
#pragma once

#include <array>

#include "foundation/energy_grid.h"
#include "transport/counter_geometry.h"

namespace drevik {

constexpr int kIncidentCellCount = kEnergyBinCount + 1;
constexpr int kSpectrumCellCount = kIncidentCellCount + kDepthCount * kKindCount * kEnergyBinCount;

constexpr int incident_cell(int bin) { return bin; }
constexpr int counter_cell(int depth, int kind, int bin) {
  return kIncidentCellCount + ((depth - 1) * kKindCount + (kind - 1)) * kEnergyBinCount + (bin - 1);
}

// Kerma at the counters, in microgray for the whole run: per counter (index 1..kCounterCount;
// the depth counters are counters 1..6 in depth order), per material (the air kerma, and the
// phantom material's collision kerma, which is its absorbed dose) and per kind. Totals over
// the energies only: no kerma spectra.
constexpr int kCounterCount = kDepthCount;
enum KermaMaterial : int { kKermaAir = 0, kKermaPhantom = 1 };
constexpr int kKermaMaterialCount = 2;

constexpr int kerma_cell(int counter, int material, int kind) {
  return kSpectrumCellCount + ((counter - 1) * kKermaMaterialCount + material) * kKindCount + (kind - 1);
}
constexpr int kCellCount = kSpectrumCellCount + kCounterCount * kKermaMaterialCount * kKindCount;

using CellArray = std::array<double, kCellCount>;

}  // namespace drevik
