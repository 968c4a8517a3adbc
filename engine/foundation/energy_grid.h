// The energy grid of the spectra and of the source: 600 bins of 0.5 keV, and arrays indexed
// like the physics (element 0 unused, bins 1..600).
#pragma once

#include <array>

#include "drevik_common.h"

namespace drevik {

constexpr int kEnergyBinCount = common::kEnergyBinCount;
constexpr auto kBinWidthKev = static_cast<float>(common::kEnergyBinWidthKev);

using BinArray = std::array<float, kEnergyBinCount + 1>;
using BinCountArray = std::array<double, kEnergyBinCount + 1>;

// The energy bin i is labelled with, i x 0.5 keV: its upper edge. Exact in float and double.
constexpr double bin_energy_kev(int bin) { return common::bin_energy_kev(bin); }

// The bin a photon of energy E is counted in: trunc(E / 0.5 keV - 0.001) + 1. The label
// being the bin's upper edge, a photon of exactly i x 0.5 keV belongs to bin i; the 0.001
// keeps it there against the rounding of E / 0.5.
inline int tally_bin(float energy_kev) { return static_cast<int>(energy_kev / kBinWidthKev - 0.001F) + 1; }

// n(V) = trunc(2 x V): the highest bin whose energy does not exceed V, kept within the
// grid so that no caller can index past bin 600 (the run conditions refuse V > 300 kV).
inline int bin_count_for_voltage(float voltage_kv) {
  const float bins = voltage_kv / kBinWidthKev;
  if (!(bins < static_cast<float>(kEnergyBinCount))) return bins >= 0.0F ? kEnergyBinCount : 0;
  return bins > 0.0F ? static_cast<int>(bins) : 0;
}

// Photons below this energy are no longer followed: a history ends there.
constexpr float kEnergyCutoffKev = 2.0F;

// Tally kinds: 1 primary (never scattered), 2 scatter (scattered at least once), 3 total.
constexpr int kPrimary = static_cast<int>(common::TallyKind::primary);
constexpr int kScatter = static_cast<int>(common::TallyKind::scatter);
constexpr int kTotal = static_cast<int>(common::TallyKind::total);
constexpr int kKindCount = common::kTallyKindCount;

}  // namespace drevik
