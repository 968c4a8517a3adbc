// The score cells of a run: every number a history can add to. The incident counts of bins
// 0..600, then the counters' depth 1..6 x kind 1..3 x bin 1..600.
#pragma once

#include <array>

#include "foundation/energy_grid.h"
#include "transport/counter_geometry.h"

namespace drevik {

constexpr int kIncidentCellCount = kEnergyBinCount + 1;
constexpr int kCellCount = kIncidentCellCount + kDepthCount * kKindCount * kEnergyBinCount;

constexpr int incident_cell(int bin) { return bin; }
constexpr int counter_cell(int depth, int kind, int bin) {
  return kIncidentCellCount + ((depth - 1) * kKindCount + (kind - 1)) * kEnergyBinCount + (bin - 1);
}

using CellArray = std::array<double, kCellCount>;

}  // namespace drevik
