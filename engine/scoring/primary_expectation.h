// The exact expectation of the primaries: the probability that a source photon's first
// flight reaches a counter (or ends inside it), integrated over the field disc without random
// numbers. The expected-value estimator adds these once per run; nothing here draws.
#pragma once

#include <array>

#include "foundation/energy_grid.h"
#include "physics/interaction_coefficients.h"
#include "transport/counter_geometry.h"
#include "transport/transport_tables.h"

namespace drevik {

// Probability that the first flight of a source photon of attenuation mu meets the counter
// at depth_cm, over entry points uniform on the field disc (diameter at z = 0) with rays
// from the point source: exp(-mu t) with t the path to the counter's surface, 1 for a ray
// that starts inside the counter, 0 for one that misses it. For a counter wholly below the
// surface (depth >= radius) by Gauss-Legendre quadrature over the counter's shadow on the
// disc to a relative accuracy of 1e-10; for the counter centred on the surface the share of
// entry points inside it (a ray from any other entry point diverges away from it).
// (A counter centred between the surface and its radius below it is not handled.)
double expected_primary_fraction(double mu_per_cm, double field_diameter_cm, double depth_cm);

// Probability that the first flight of a source photon ends inside the counter (and the
// phantom): the same integral of exp(-mu a) - exp(-mu b), [a, b] the ray's chord of the
// counter. Times in_counter_collision_score at the source energy it replaces the primaries'
// share of the collisions in the counter (in_counter_collision_probability is then needed for
// the scattered flights only), which is a large share of the variance at 0 and 2 cm.
double expected_primary_in_counter_fraction(double mu_per_cm, double field_diameter_cm, double depth_cm);

// Share of the entry points within 0.5 cm of the axis (the incident count).
double expected_incident_fraction(double field_diameter_cm);

// The fractions per source bin: fraction[d][b] and in_counter[d][b] for depth index
// d = 1..6 and bins b = 1..bin_count (0 above), mu from interaction_shares at b x 0.5 keV;
// 0 for source energies below the cut-off, which start no flight. incident[b] for every
// bin.
struct PrimaryFractions {
  std::array<BinCountArray, kDepthCount + 1> fraction{};
  std::array<BinCountArray, kDepthCount + 1> in_counter{};
  BinCountArray incident{};
};
void expected_primary_fractions(const InteractionTable& interaction, const TransportTables& transport,
                                float field_diameter_cm, int bin_count, PrimaryFractions& fractions);

}  // namespace drevik
