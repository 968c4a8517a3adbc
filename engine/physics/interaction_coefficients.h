// The phantom material's interaction coefficients at any energy: log-log interpolation
// between the tabulated records, and the shares that decide which interaction a photon
// undergoes at the end of a flight.
#pragma once

#include <array>
#include <cstdint>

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
int record_above(const InteractionTable& table, float energy_kev, int guess = 2);

// The coefficients at energy E, log-log interpolated between the first record above E (from
// record 2 on) and the one before it.
InteractionShares interaction_shares(const InteractionTable& table, const InteractionIndex& index, float energy_kev);

}  // namespace drevik
