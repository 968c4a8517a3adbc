/*
 * Follows source photons through a cylindrical phantom one history at a time, reporting every free
 * flight and collision to a scorer. run_histories starts each photon with start_photon, follows it
 * with follow_photon until it is absorbed, leaves the phantom or falls below the cut-off, then
 * closes the history with scorer.end_history. Coefficients come from log-log interpolation over
 * logarithms that prepare_transport_tables stores in setup.transport_tables beforehand, together
 * with -ln(u) and azimuth tables indexed by the raw generator value. TransportWorkspace carries
 * the last energy's shares and the flight count across histories.
 */
#include "transport.h"

#include <algorithm>
#include <cmath>

#include "counters.h"
#include "expected_scorer.h"
#include "interactions.h"
#include "random.h"
#include "streams.h"
#include "table_search.h"

namespace drevik {

namespace {

// kind starts as kPrimary and becomes kScatter after the first scattering, coherent or incoherent,
// even when the energy is unchanged.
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
  // Bin 120 at the 0.5 keV width the tests use gives 60 keV.
  photon.energy_kev = static_cast<float>(bin) * kBinWidthKev;
  photon.kind = kPrimary;
  float x = 0.0F;
  float y = 0.0F;
  float rho = 0.0F;
  // Each attempt spends two draws, so a rejected corner point shifts every later draw of the
  // history.
  do {
    x = (draw_uniform(generator) - 0.5F) * field_diameter_cm;
    y = (draw_uniform(generator) - 0.5F) * field_diameter_cm;
    rho = std::sqrt(x * x + y * y);
  } while (!(field_diameter_cm * 0.5F >= rho));
  photon.position = {x, y, 0.0F};
  // The photon is counted as incident before any flight, so one that ends below the cut-off at
  // once is still counted.
  scorer.source(bin, rho <= kIncidentRadiusCm);
  // The direction runs from a point source on the axis, kSourceToSurfaceCm above the surface,
  // through the entry point; the azimuth is that of the entry point itself.
  const float distance = std::sqrt(kSourceToSurfaceCm * kSourceToSurfaceCm + rho * rho);
  photon.direction.cos_theta = kSourceToSurfaceCm / distance;
  photon.direction.sin_theta = rho / distance;
  // On the axis sin_theta is 0, so the chosen azimuth has no effect on the flight.
  if (rho != 0.0F) {
    photon.direction.cos_phi = x / rho;
    photon.direction.sin_phi = y / rho;
  } else {
    photon.direction.cos_phi = 1.0F;
    photon.direction.sin_phi = 0.0F;
  }
}

// Strict bounds: a point exactly on a face or the side counts as outside, so a flight ending there
// leaves.
inline bool inside_phantom(const Point& p) {
  return p.z > 0.0F && p.z < kPhantomThicknessCm && std::sqrt(p.x * p.x + p.y * p.y) < kPhantomRadiusCm;
}

// Follows one photon until it is absorbed, leaves the phantom or falls below the cut-off.
template <class Generator, class Scorer>
inline void follow_photon(Photon& photon, const RunSetup& setup, Generator& generator, Scorer& scorer,
                          TransportWorkspace& workspace) {
  const TransportTables& tables = setup.transport_tables;
  const MaterialTables& material = setup.material;
  for (;;) {
    if (photon.energy_kev < kEnergyCutoffKev) return;
    // Coherent scattering keeps the energy, and the next history of the same bin starts at it, so
    // the cache skips recomputation in both cases.
    if (photon.energy_kev != workspace.cached_energy_kev) {
      workspace.cached_shares = interaction_shares(material.interaction, tables, photon.energy_kev);
      workspace.cached_energy_kev = photon.energy_kev;
    }
    const InteractionShares& shares = workspace.cached_shares;
    // Free path by inversion of the exponential distribution; the second deviate picks
    // the interaction at its end. A first deviate of 0 draws both again.
    std::int32_t path_value = 0;
    float r2 = 0.0F;
    do {
      // The raw value indexes minus_log_deviate, where index 0 holds -ln(0); a rejected pair still
      // spends both draws.
      path_value = advance_generator(generator);
      r2 = draw_uniform(generator);
    } while (path_value <= 0);
    // For example -ln(u) = 1.2 with a total of 0.2 per cm gives a 6 cm path.
    const float path_cm = tables.minus_log_deviate[static_cast<std::size_t>(path_value)] / shares.total_per_cm;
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
    // The escaping flight is reported too, so the scorer sees its last segment inside the phantom.
    scorer.flight(flight);
    if (flight.leaves_phantom) return;
    photon.position = flight.end;
    // The collision is reported with the energy before the interaction is chosen.
    scorer.collision(photon.position, photon.direction, photon.energy_kev, shares);
    // With photoelectric share 0.3 and cumulative 0.5, r2 = 0.2 absorbs, r2 = 0.4 scatters
    // coherently and r2 = 0.7 incoherently.
    if (r2 < shares.photoelectric_share) return;  // photoelectric absorption
    ScatteringAngle angle;
    if (r2 < shares.absorbing_or_coherent_share) {
      angle = sample_coherent(photon.energy_kev, material.form_factor, tables, generator);
    } else {
      const IncoherentResult incoherent = sample_incoherent(photon.energy_kev, material.form_factor, tables, generator);
      photon.energy_kev = incoherent.energy_kev;
      angle = incoherent.angle;
    }
    // Returning here spends no azimuth draw, which the scripted-draw tests rely on.
    if (photon.energy_kev < kEnergyCutoffKev) return;
    // Azimuth of the scattering, psi = u x pi x 2.
    const auto azimuth_value = static_cast<std::size_t>(advance_generator(generator));
    photon.direction = rotate_direction(photon.direction, angle.cos_theta, angle.sin_theta,
                                        tables.cos_azimuth[azimuth_value], tables.sin_azimuth[azimuth_value]);
    photon.kind = kScatter;
  }
}

}  // namespace

// Per the tests, an energy equal to a record is interpolated over the interval that starts at that
// record.
int record_above(const InteractionTable& table, float energy_kev, int guess) {
  return first_index_above([&table](int k) { return table.records[k].energy_kev; }, energy_kev, guess,
                           table.record_count);
}

InteractionShares interaction_shares(const InteractionTable& table, const TransportTables& tables, float energy_kev) {
  // The bin's precomputed record index is only a starting guess; the clamp keeps the lookup inside
  // record_above for energies beyond the last bin.
  const int bin = static_cast<int>(energy_kev / kBinWidthKev);
  const int k = record_above(table, energy_kev,
                             tables.record_above[static_cast<std::size_t>(std::clamp(bin, 0, kEnergyBinCount))]);
  const float log_energy_low = tables.log_energy[k - 1];
  // At the geometric mean of 100 and 150 keV, t = 0.5 and each coefficient becomes the geometric
  // mean of its two records.
  const float t = (std::log(energy_kev) - log_energy_low) / (tables.log_energy[k] - log_energy_low);
  // These are the same float operations, in the same order, as taking the logs on the fly, which
  // lets the tests demand equal results bit for bit.
  auto log_log = [t, k](const std::array<float, kMaxInteractionRecords + 1>& logs) {
    const float log_low = logs[k - 1];
    return std::exp(log_low + (logs[k] - log_low) * t);
  };
  const float coherent = log_log(tables.log_coherent);
  const float incoherent = log_log(tables.log_incoherent);
  const float photoelectric = log_log(tables.log_photoelectric);
  InteractionShares shares;
  // The summation order fixes the rounding; the golden results file depends on it.
  shares.total_per_cm = photoelectric + incoherent + coherent;
  shares.photoelectric_share = photoelectric / shares.total_per_cm;
  shares.absorbing_or_coherent_share = (photoelectric + coherent) / shares.total_per_cm;
  return shares;
}

// Index 0 of each log table is left untouched, since records start at 1; the per-bin guesses are
// stored as bytes.
void prepare_interaction_index(const InteractionTable& table, TransportTables& tables) {
  for (int k = 1; k <= table.record_count; ++k) {
    const InteractionRecord& record = table.records[k];
    tables.log_energy[k] = std::log(record.energy_kev);
    tables.log_coherent[k] = std::log(record.coherent);
    tables.log_incoherent[k] = std::log(record.incoherent);
    tables.log_photoelectric[k] = std::log(record.photoelectric);
  }
  for (int bin = 0; bin <= kEnergyBinCount; ++bin) {
    tables.record_above[static_cast<std::size_t>(bin)] =
        static_cast<std::uint8_t>(record_above(table, static_cast<float>(bin) * kBinWidthKev));
  }
}

void prepare_transport_tables(const MaterialTables& material, TransportTables& tables) {
  prepare_interaction_index(material.interaction, tables);
  prepare_scattering_index(material.form_factor, tables);
  // One entry for every raw generator value, so a draw is used as an index without conversion.
  for (int value = 0; value < kDeviateValueCount; ++value) {
    // The same expressions as a draw and its use: u = m / 16384.1, -ln(u), psi = u x pi x 2.
    const float u = static_cast<float>(value) / kGeneratorDivisor;
    tables.minus_log_deviate[static_cast<std::size_t>(value)] = -std::log(u);
    const float psi = u * kPi * 2.0F;
    tables.cos_azimuth[static_cast<std::size_t>(value)] = std::cos(psi);
    tables.sin_azimuth[static_cast<std::size_t>(value)] = std::sin(psi);
  }
}

Direction rotate_direction(const Direction& flight, float cos_scatter, float sin_scatter, float cos_psi,
                           float sin_psi) {
  Direction turned;
  // The cosine is clamped because rounding can push it just outside [-1, 1], which would make the
  // square root below NaN.
  const float cos_theta = sin_scatter * cos_psi * flight.sin_theta + cos_scatter * flight.cos_theta;
  turned.cos_theta = clamp_cosine(cos_theta);
  turned.sin_theta = std::sqrt(1.0F - turned.cos_theta * turned.cos_theta);
  // Along plus or minus z the azimuth is undefined and (1, 0) is taken.
  if (turned.sin_theta == 0.0F) {
    turned.cos_phi = 1.0F;
    turned.sin_phi = 0.0F;
    return turned;
  }
  // Spherical triangle: Delta is the change of azimuth about the z axis.
  const float sin_delta = sin_scatter * sin_psi / turned.sin_theta;
  float cos_phi = 0.0F;
  float sin_phi = 0.0F;
  // From the axis the new azimuth comes straight from psi: psi = (0.6, 0.8) gives (-0.6, 0.8).
  if (flight.sin_theta == 0.0F) {
    sin_phi = sin_psi;
    cos_phi = -cos_psi;
  } else {
    // cos Delta follows from the spherical law of cosines in the triangle formed by the axis, the
    // old direction and the new one.
    const float cos_delta = (cos_scatter - turned.cos_theta * flight.cos_theta) / (turned.sin_theta * flight.sin_theta);
    sin_phi = flight.cos_phi * sin_delta + cos_delta * flight.sin_phi;
    cos_phi = flight.cos_phi * cos_delta - sin_delta * flight.sin_phi;
  }
  // Where sin(theta) is small the formulas above are badly conditioned: bring the
  // azimuth back onto the unit circle.
  const float norm = std::sqrt(cos_phi * cos_phi + sin_phi * sin_phi);
  // A zero or overflowed norm falls back to the azimuth (1, 0).
  if (norm > 0.0F && std::isfinite(norm)) {
    turned.cos_phi = cos_phi / norm;
    turned.sin_phi = sin_phi / norm;
  } else {
    turned.cos_phi = 1.0F;
    turned.sin_phi = 0.0F;
  }
  return turned;
}

// Histories of one bin run in sequence on one generator, so each history's draws depend on all
// earlier ones and the order fixes the results.
template <class Generator, class Scorer>
void run_histories(const RunSetup& setup, int bin, std::int64_t histories, Generator& generator, Scorer& scorer,
                   ScoreSums& sums, TransportWorkspace& workspace) {
  const float field_diameter_cm = setup.conditions.field_diameter_cm;
  Photon photon;
  for (std::int64_t history = 0; history < histories; ++history) {
    start_photon(photon, bin, field_diameter_cm, generator, scorer);
    follow_photon(photon, setup, generator, scorer, workspace);
    scorer.end_history(sums);
  }
}

// Explicit instantiations for both generators and both scorers keep the template body in this
// file.
template void run_histories(const RunSetup&, int, std::int64_t, RandomGenerator&, CountingScorer&, ScoreSums&,
                            TransportWorkspace&);
template void run_histories(const RunSetup&, int, std::int64_t, PhiloxStream&, CountingScorer&, ScoreSums&,
                            TransportWorkspace&);
template void run_histories(const RunSetup&, int, std::int64_t, RandomGenerator&, ExpectedScorer&, ScoreSums&,
                            TransportWorkspace&);
template void run_histories(const RunSetup&, int, std::int64_t, PhiloxStream&, ExpectedScorer&, ScoreSums&,
                            TransportWorkspace&);

}  // namespace drevik
