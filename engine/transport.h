// The history loop: source, flights, escapes, interaction choice, rotation. It is
// written once for any generator and any scorer (template parameters, so the loop
// calls nothing virtual); it neither prints nor reads the clock.
#pragma once

#include <cstdint>

#include "geometry.h"
#include "run_setup.h"
#include "run_state.h"
#include "statistics.h"

namespace drevik {

constexpr float kEnergyCutoffKev = 2.0F;  // photons below it are no longer followed

// The coefficients at energy E, log-log interpolated between the first record above E
// (from record 2 on) and the one before it, from the logarithms in tables.
InteractionShares interaction_shares(const InteractionTable& table, const TransportTables& tables, float energy_kev);

// The first record k >= 2 whose energy exceeds E (the last record when none does).
int record_above(const InteractionTable& table, float energy_kev, int guess = 2);

// Fills the logarithms and the record index of tables, all that interaction_shares reads.
void prepare_interaction_index(const InteractionTable& table, TransportTables& tables);

// Fills tables from the material tables and the generator's possible deviates.
void prepare_transport_tables(const MaterialTables& material, TransportTables& tables);

// The direction after scattering by the polar angle (cos, sin of Theta) and the azimuth
// (cos, sin of psi) about the flight direction; (cos phi, sin phi) kept of unit length.
Direction rotate_direction(const Direction& flight, float cos_scatter, float sin_scatter, float cos_psi, float sin_psi);

// What a worker keeps between histories: the coefficients of the last energy looked up
// (every primary of a bin, and every photon after coherent scattering, flies again at
// the same energy) and its flight count.
struct TransportWorkspace {
  float cached_energy_kev = -1.0F;
  InteractionShares cached_shares;
  std::int64_t flights = 0;
};

// Runs `histories` histories of source bin `bin` with the generator, offering every
// source photon, flight and interaction point to the scorer and ending each history
// into sums. Instantiated for the lagged-Fibonacci generator and the Philox streams
// with each scorer.
template <class Generator, class Scorer>
void run_histories(const RunSetup& setup, int bin, std::int64_t histories, Generator& generator, Scorer& scorer,
                   ScoreSums& sums, TransportWorkspace& workspace);

}  // namespace drevik
