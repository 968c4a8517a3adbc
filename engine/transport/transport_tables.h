// Lookup tables the transport derives before its first history from the material tables
// and from the generator's 16384 possible deviates, so that the photon loop looks values up
// instead of recomputing them. Every entry is the value the direct computation gives, bit
// for bit, so the tables change no draw and no decision.
#pragma once

#include <array>

#include "foundation/lagged_fibonacci.h"
#include "physics/interaction_coefficients.h"
#include "physics/material_tables.h"
#include "physics/scattering_rows.h"

namespace drevik {

constexpr int kDeviateValueCount = kGeneratorModulus;  // generator values 0..16383

// Per generator value m (deviate u = m / 16384.1): -ln(u) (m >= 1), and the cosine and sine
// of the azimuth u x pi x 2.
struct DeviateTables {
  std::array<float, kDeviateValueCount> minus_log_deviate{};
  std::array<float, kDeviateValueCount> cos_azimuth{};
  std::array<float, kDeviateValueCount> sin_azimuth{};
};

struct TransportTables {
  InteractionIndex interaction;  // for interaction_shares
  ScatteringIndex scattering;    // for the scattering samplers
  DeviateTables deviates;        // for free paths and azimuths
};

// Fills all three from the material tables.
void prepare_transport_tables(const MaterialTables& material, TransportTables& tables);

}  // namespace drevik
