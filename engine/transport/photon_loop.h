// The history loop: source, flights, escapes, interaction choice, rotation. It is written
// once for any generator and any scorer (template parameters, so the loop calls nothing
// virtual and allocates nothing); it neither prints nor reads the clock. The run
// instantiates it where it chooses the generator and the scorer.
//
// A scorer offers
//   source(bin, near_axis)                 a source photon, entering within the incident radius or not
//   flight(const Flight&)                  every flight, before the photon moves on
//   collision(point, incoming, E, shares)  every interaction point inside the phantom
//   end_history(sums)                      the end of a history, into the sums of its block
#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/energy_grid.h"
#include "foundation/lagged_fibonacci.h"
#include "physics/interaction_coefficients.h"
#include "physics/scattering_samplers.h"
#include "transport/counter_geometry.h"
#include "transport/flight.h"
#include "transport/geometry.h"
#include "transport/run_setup.h"

namespace drevik {

// The direction after scattering by the polar angle (cos, sin of Theta) and the azimuth
// (cos, sin of psi) about the flight direction; (cos phi, sin phi) kept of unit length.
// Inline: the photon loop turns every scattered photon.
inline Direction rotate_direction(const Direction& flight, float cos_scatter, float sin_scatter, float cos_psi,
                           float sin_psi) {
  Direction turned;
  const float cos_theta = sin_scatter * cos_psi * flight.sin_theta + cos_scatter * flight.cos_theta;
  turned.cos_theta = clamp_cosine(cos_theta);
  turned.sin_theta = std::sqrt(1.0F - turned.cos_theta * turned.cos_theta);
  if (turned.sin_theta == 0.0F) {
    turned.cos_phi = 1.0F;
    turned.sin_phi = 0.0F;
    return turned;
  }
  // Spherical triangle: Delta is the change of azimuth about the z axis.
  const float sin_delta = sin_scatter * sin_psi / turned.sin_theta;
  float cos_phi = 0.0F;
  float sin_phi = 0.0F;
  if (flight.sin_theta == 0.0F) {
    sin_phi = sin_psi;
    cos_phi = -cos_psi;
  } else {
    const float cos_delta = (cos_scatter - turned.cos_theta * flight.cos_theta) / (turned.sin_theta * flight.sin_theta);
    sin_phi = flight.cos_phi * sin_delta + cos_delta * flight.sin_phi;
    cos_phi = flight.cos_phi * cos_delta - sin_delta * flight.sin_phi;
  }
  // Where sin(theta) is small the formulas above are badly conditioned: bring the
  // azimuth back onto the unit circle.
  const float norm = std::sqrt(cos_phi * cos_phi + sin_phi * sin_phi);
  if (norm > 0.0F && std::isfinite(norm)) {
    turned.cos_phi = cos_phi / norm;
    turned.sin_phi = sin_phi / norm;
  } else {
    turned.cos_phi = 1.0F;
    turned.sin_phi = 0.0F;
  }
  return turned;
}


// What a worker keeps between histories: the coefficients of the last energy looked up
// (every primary of a bin, and every photon after coherent scattering, flies again at
// the same energy) and its flight count.
struct TransportWorkspace {
  float cached_energy_kev = -1.0F;
  InteractionShares cached_shares;
  std::int64_t flights = 0;
};

namespace photon_loop {

struct Photon {
  float energy_kev = 0.0F;
  Point position;
  Direction direction;
  int kind = kPrimary;
};

// A source photon of the given energy: entry point uniform over the field disc by
// rejection in its square, direction from the point source through it.
template <class Generator, class Scorer>
inline void start_photon(Photon& photon, int bin, float field_diameter_cm, Generator& generator, Scorer& scorer) {
  photon.energy_kev = static_cast<float>(bin_energy_kev(bin));
  photon.kind = kPrimary;
  float x = 0.0F;
  float y = 0.0F;
  float rho = 0.0F;
  do {
    x = (draw_uniform(generator) - 0.5F) * field_diameter_cm;
    y = (draw_uniform(generator) - 0.5F) * field_diameter_cm;
    rho = std::sqrt(x * x + y * y);
  } while (!(field_diameter_cm * 0.5F >= rho));
  photon.position = {x, y, 0.0F};
  scorer.source(bin, rho <= kIncidentRadiusCm);
  const float distance = std::sqrt(kSourceToSurfaceCm * kSourceToSurfaceCm + rho * rho);
  photon.direction.cos_theta = kSourceToSurfaceCm / distance;
  photon.direction.sin_theta = rho / distance;
  if (rho != 0.0F) {
    photon.direction.cos_phi = x / rho;
    photon.direction.sin_phi = y / rho;
  } else {
    photon.direction.cos_phi = 1.0F;
    photon.direction.sin_phi = 0.0F;
  }
}

// Follows one photon until it is absorbed, leaves the phantom or falls below the cut-off.
template <class Generator, class Scorer>
inline void follow_photon(Photon& photon, const RunSetup& setup, Generator& generator, Scorer& scorer,
                          TransportWorkspace& workspace) {
  const TransportTables& tables = setup.transport_tables;
  const MaterialTables& material = setup.material;
  for (;;) {
    if (photon.energy_kev < kEnergyCutoffKev) return;
    if (photon.energy_kev != workspace.cached_energy_kev) {
      workspace.cached_shares = interaction_shares(material.interaction, tables.interaction, photon.energy_kev);
      workspace.cached_energy_kev = photon.energy_kev;
    }
    const InteractionShares& shares = workspace.cached_shares;
    // Free path by inversion of the exponential distribution; the second deviate picks
    // the interaction at its end. A first deviate of 0 draws both again.
    std::int32_t path_value = 0;
    float r2 = 0.0F;
    do {
      path_value = advance_generator(generator);
      r2 = draw_uniform(generator);
    } while (path_value <= 0);
    const float path_cm = tables.deviates.minus_log_deviate[static_cast<std::size_t>(path_value)] / shares.total_per_cm;
    const Direction& d = photon.direction;
    Flight flight;
    flight.start = photon.position;
    flight.end = {flight.start.x + path_cm * d.cos_phi * d.sin_theta,
                  flight.start.y + path_cm * d.sin_theta * d.sin_phi, flight.start.z + path_cm * d.cos_theta};
    flight.direction = d;
    flight.energy_kev = photon.energy_kev;
    flight.shares = shares;
    flight.kind = photon.kind;
    // Out through the entrance face, the back face or the side.
    flight.leaves_phantom = !inside_phantom(flight.end);
    ++workspace.flights;
    scorer.flight(flight);
    if (flight.leaves_phantom) return;
    photon.position = flight.end;
    scorer.collision(photon.position, photon.direction, photon.energy_kev, shares);
    // The interaction by the cumulative thresholds p1 and p2 (InteractionShares).
    if (r2 < shares.photoelectric_share) return;  // photoelectric absorption
    ScatteringAngle angle;
    if (r2 < shares.absorbing_or_coherent_share) {
      angle = sample_coherent(photon.energy_kev, material.form_factor, tables.scattering, generator);
    } else {
      const IncoherentResult incoherent =
          sample_incoherent(photon.energy_kev, material.form_factor, tables.scattering, generator);
      photon.energy_kev = incoherent.energy_kev;
      angle = incoherent.angle;
    }
    if (photon.energy_kev < kEnergyCutoffKev) return;
    // Azimuth of the scattering, psi = u x pi x 2.
    const auto azimuth_value = static_cast<std::size_t>(advance_generator(generator));
    photon.direction = rotate_direction(photon.direction, angle.cos_theta, angle.sin_theta,
                                        tables.deviates.cos_azimuth[azimuth_value],
                                        tables.deviates.sin_azimuth[azimuth_value]);
    photon.kind = kScatter;
  }
}

}  // namespace photon_loop

// Runs `histories` histories of source bin `bin` with the generator, offering every
// source photon, flight and interaction point to the scorer and ending each history
// into sums.
template <class Generator, class Scorer, class Sums>
void run_histories(const RunSetup& setup, int bin, std::int64_t histories, Generator& generator, Scorer& scorer,
                   Sums& sums, TransportWorkspace& workspace) {
  const float field_diameter_cm = setup.conditions.field_diameter_cm;
  photon_loop::Photon photon;
  for (std::int64_t history = 0; history < histories; ++history) {
    photon_loop::start_photon(photon, bin, field_diameter_cm, generator, scorer);
    photon_loop::follow_photon(photon, setup, generator, scorer, workspace);
    scorer.end_history(sums);
  }
}

}  // namespace drevik
