// The exact expectation of the primaries: the probability that a source photon's first
// flight reaches a counter (or ends inside it), integrated over the field disc without random
// numbers. The expected-value estimator adds these once per run; nothing here draws.
#pragma once

#include <array>
#include <vector>

#include "foundation/energy_grid.h"
#include "physics/interaction_coefficients.h"
#include "transport/counter_geometry.h"
#include "transport/transport_tables.h"

namespace drevik {

// Probability that the first flight of a source photon of attenuation mu meets the counter
// on the axis at depth_cm, over entry points uniform on the field disc (diameter at z = 0)
// with rays from the point source: exp(-mu t) with t the path to the counter's surface, 1 for
// a ray that starts inside the counter, 0 for one that misses it. For a counter wholly inside
// the phantom (radius <= depth <= thickness - radius) by Gauss-Legendre quadrature over the
// counter's shadow on the disc to a relative accuracy of 1e-10; for a counter centred on the
// surface the share of entry points inside it (a ray from any other entry point diverges away
// from it). Counters elsewhere: primary_cone_integral.h (on_axis_integral_holds says which).
double expected_primary_fraction(double mu_per_cm, double field_diameter_cm, double depth_cm,
                                 double radius_cm = kCounterRadiusCm);

// Probability that the first flight of a source photon ends inside the counter (and the
// phantom): the same integral of exp(-mu a) - exp(-mu b), [a, b] the ray's chord of the
// counter. Times in_counter_collision_score at the source energy it replaces the primaries'
// share of the collisions in the counter (in_counter_collision_probability is then needed for
// the scattered flights only), which is a large share of the variance at 0 and 2 cm.
double expected_primary_in_counter_fraction(double mu_per_cm, double field_diameter_cm, double depth_cm,
                                            double radius_cm = kCounterRadiusCm);

// Whether the counter is one the two integrals above hold for.
bool on_axis_integral_holds(const Counter& counter);

// Share of the entry points within 0.5 cm of the axis (the incident count).
double expected_incident_fraction(double field_diameter_cm);

// The fractions per source bin: fraction[c][b] and in_counter[c][b] for counter c =
// 1..count and bins b = 1..bin_count (0 above), mu from interaction_shares at b x 0.5 keV;
// 0 for source energies below the cut-off, which start no flight. incident[b] for every
// bin. Counters the on-axis integrals hold for take those (the depth counters among them);
// the others take primary_cone_integral.
struct PrimaryFractions {
  std::vector<BinCountArray> fraction;
  std::vector<BinCountArray> in_counter;
  BinCountArray incident{};
};
void expected_primary_fractions(const InteractionTable& interaction, const TransportTables& transport,
                                float field_diameter_cm, int bin_count, const CounterGeometry& counters,
                                PrimaryFractions& fractions);

}  // namespace drevik
