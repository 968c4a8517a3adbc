// The angular densities of the engine's two scattering samplers, normalised per unit
// solid angle, as the expected-value scores need them: the probability that a scattered
// photon leaves into a given direction is the density at the scattering angle times the
// solid angle. Each density is exactly the distribution its sampler in interactions.cpp
// draws (taking the deviates as continuous):
// - incoherent: Klein-Nishina (sampled by Kahn's method) times the binding acceptance
//   S(x) / S_max, accepted outright for x >= 10 1/A, with x = sin(theta/2) E / 12.4;
// - coherent: the momentum transfer x from the piecewise-linear inverse of the
//   cumulative table (so x is uniform within each row interval, with the probability of
//   that interval), values with sin(theta/2) > 1 drawn again, then the Thomson factor
//   (1 + cos^2 theta) / 2 by rejection.
// Nothing here allocates; the tables are filled once before the photon loop.
#pragma once

#include <array>
#include <cstdint>

#include "physics/energy_absorption.h"
#include "physics/scattering_rows.h"

namespace drevik {

// The incoherent normalisation is tabulated from 2 to 300 keV at nodes equally spaced in
// ln E and interpolated linearly in ln E between them (relative error below 1e-6, see
// the tests; the kinks of S(x) make the normalisation's second derivative jump wherever
// E / 12.4 crosses a row, which limits higher-order interpolation).
constexpr double kNormalisationFirstKev = 2.0;
constexpr double kNormalisationLastKev = 300.0;
constexpr int kNormalisationNodeCount = 2400;

struct AngularDensityTables {
  // The scattering rows 1..45 in double.
  std::array<double, kFormFactorRows + 1> momentum_transfer{};  // x_k, 1/A
  std::array<double, kFormFactorRows + 1> binding_factor{};     // S_k / S_max
  // momentum_row[b]: the first row k >= 2 with x_k > b / 64 1/A, b = 0..640.
  std::array<std::uint8_t, kMomentumIndexCount> momentum_row{};
  // Coherent: dC/dx on the interval ending at row k, and the integrals of
  // dC/dx x^n (n = 0, 2, 4) from the lowest momentum transfer the sampler gives up to x_k.
  double coherent_lowest_x = 0.0;
  std::array<double, kFormFactorRows + 1> coherent_slope{};
  std::array<double, kFormFactorRows + 1> coherent_moment0{};
  std::array<double, kFormFactorRows + 1> coherent_moment2{};
  std::array<double, kFormFactorRows + 1> coherent_moment4{};
  // Integral of the unnormalised incoherent density over cos(theta) at the grid energies
  // E_j = 2 keV x (300 / 2)^(j / (count - 1)).
  std::array<double, kNormalisationNodeCount> incoherent_normalisation{};
};

// Fills the tables from the phantom's scattering rows (about 20 ms).
void prepare_angular_densities(const FormFactorTable& form_factor, AngularDensityTables& tables);

// Normalisations: the integral over cos(theta) in [-1, 1] of the unnormalised
// incoherent density (Klein-Nishina times binding), and the integral over the momentum
// transfer of the sampled coherent density (dC/dx times the Thomson factor).
double incoherent_normalisation(const AngularDensityTables& tables, double energy_kev);  // from the table
double incoherent_normalisation_by_quadrature(const AngularDensityTables& tables, double energy_kev);
double coherent_normalisation(const AngularDensityTables& tables, double energy_kev);  // exact

// What the two densities need of the photon energy, computed once per energy.
struct EnergyDensities {
  double energy_kev = 0.0;
  double momentum_scale = 0.0;     // E / 12.4: the momentum transfer at sin(theta/2) = 1, 1/A
  double compton_ratio = 0.0;      // alpha = E / 511
  double coherent_factor = 0.0;    // (E / 12.4) / (8 pi N_coh), 0 when no coherent angle is possible
  double incoherent_factor = 0.0;  // 1 / (2 pi N_inc)
};
EnergyDensities densities_at_energy(const AngularDensityTables& tables, double energy_kev);

// Both densities per steradian at the scattering angle with the given sin(theta/2).
// The coherent density grows like 1 / sin(theta/2) toward theta = 0 (dC/dx is constant
// on the first row interval); it stays integrable over solid angle.
struct ScatteringDensities {
  double coherent = 0.0;
  double incoherent = 0.0;
};
ScatteringDensities scattering_densities_per_sr(const AngularDensityTables& tables, const EnergyDensities& energy,
                                                double half_angle_sine);

// The share of incoherent scatterings at energy E whose outgoing energy falls into each
// tally bin, for the outgoing energies at or above the cut-off (those below it end the
// history and are not listed): share[b] for b = lowest_bin..highest_bin, summing to the
// probability of an outgoing energy at or above the cut-off. The bins follow tally_bin;
// the outgoing energy is E' = E / (1 + alpha (1 - cos theta)) (Compton).
// With absorbers, also the kerma of the outgoing photons at their exact energies:
// absorbed[m] = the integral of the same probability times E' (mu_en/rho)_m(E') in keV cm2/g,
// over the outgoing energies at or above the cut-off (0 without absorbers).
struct OutgoingBinShares {
  int lowest_bin = 1;
  int highest_bin = 0;  // below lowest_bin: no share at all
  std::array<double, kEnergyBinCount + 1> share{};
  std::array<double, 2> absorbed{};
};
using AbsorberPair = std::array<const EnergyAbsorptionTable*, 2>;
void incoherent_outgoing_bin_shares(const AngularDensityTables& tables, float energy_kev, OutgoingBinShares& shares,
                                    const AbsorberPair* absorbers = nullptr);

}  // namespace drevik
