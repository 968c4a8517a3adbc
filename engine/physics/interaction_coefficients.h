// The phantom material's interaction coefficients at any energy: log-log interpolation
// between the tabulated records, and the shares that decide which interaction a photon
// undergoes at the end of a flight.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "foundation/table_search.h"
#include "physics/material_tables.h"

namespace drevik {

// Interaction coefficients of the phantom at one energy.
//
// The interaction at the end of a flight is chosen with one deviate r against two
// cumulative thresholds: r < p1 photoelectric absorption, p1 <= r < p2 coherent, p2 <= r
// incoherent. p2 is therefore the photoelectric and the coherent share together, not the
// coherent share alone.
struct InteractionShares {
  float total_per_cm = 0.0F;                 // mu = photoelectric + incoherent + coherent
  float photoelectric_share = 0.0F;          // p1 = photoelectric / mu
  float absorbing_or_coherent_share = 0.0F;  // p2 = (photoelectric + coherent) / mu
};

// What interaction_shares reads besides the records: their natural logarithms, and for every
// bin energy the first record above it, so that a look-up needs no search from the start.
struct InteractionIndex {
  std::array<float, kMaxInteractionRecords + 1> log_energy{};
  std::array<float, kMaxInteractionRecords + 1> log_coherent{};
  std::array<float, kMaxInteractionRecords + 1> log_incoherent{};
  std::array<float, kMaxInteractionRecords + 1> log_photoelectric{};
  // record_above[b]: the first record k >= 2 whose energy exceeds b x 0.5 keV, b = 0..600.
  std::array<std::uint8_t, kEnergyBinCount + 1> record_above{};
};

void prepare_interaction_index(const InteractionTable& table, InteractionIndex& index);

// The first record k >= 2 whose energy exceeds E (the last record when none does).
inline int record_above(const InteractionTable& table, float energy_kev, int guess = 2) {
  return first_index_above([&table](int k) { return table.records[k].energy_kev; }, energy_kev, guess,
                           table.record_count);
}

// The coefficients at energy E, log-log interpolated between the first record above E (from
// record 2 on) and the one before it, given ln E in single precision (a caller that needs ln E
// for something else computes it once). Inline: the photon loop looks them up at every new
// energy.
inline InteractionShares interaction_shares(const InteractionTable& table, const InteractionIndex& index,
                                            float energy_kev, float log_energy) {
  const int bin = static_cast<int>(energy_kev / kBinWidthKev);
  const int k = record_above(table, energy_kev,
                             index.record_above[static_cast<std::size_t>(std::clamp(bin, 0, kEnergyBinCount))]);
  const float log_energy_low = index.log_energy[k - 1];
  const float t = (log_energy - log_energy_low) / (index.log_energy[k] - log_energy_low);
  auto log_log = [t, k](const std::array<float, kMaxInteractionRecords + 1>& logs) {
    const float log_low = logs[k - 1];
    return std::exp(log_low + (logs[k] - log_low) * t);
  };
  const float coherent = log_log(index.log_coherent);
  const float incoherent = log_log(index.log_incoherent);
  const float photoelectric = log_log(index.log_photoelectric);
  InteractionShares shares;
  shares.total_per_cm = photoelectric + incoherent + coherent;
  shares.photoelectric_share = photoelectric / shares.total_per_cm;
  shares.absorbing_or_coherent_share = (photoelectric + coherent) / shares.total_per_cm;
  return shares;
}

inline InteractionShares interaction_shares(const InteractionTable& table, const InteractionIndex& index,
                                            float energy_kev) {
  return interaction_shares(table, index, energy_kev, std::log(energy_kev));
}


}  // namespace drevik
