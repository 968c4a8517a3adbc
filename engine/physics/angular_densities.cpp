#include "physics/angular_densities.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/gauss_legendre.h"
#include "physics/klein_nishina.h"
#include "physics/scattering_samplers.h"

namespace drevik {

namespace {

constexpr double kPlanckTimesLight = kSamplerPlanckTimesLight;         // keV A, the samplers' single-precision value
constexpr double kElectronRestEnergy = kSamplerElectronRestEnergyKev;  // keV
constexpr double kBindingLimit = kBindingLimitPerAngstrom;             // 1/A
// Smallest sin(theta/2) at which the coherent density is evaluated: keeps its
// 1 / sin(theta/2) growth finite for a direction that coincides with the incoming one.
constexpr double kSmallestHalfAngleSine = 1e-12;
// Points of the Gauss-Legendre rules on each smooth piece: the normalisation table
// (filled once) and the outgoing-energy shares (narrow pieces, once per energy).
constexpr int kNormalisationPoints = 8;
constexpr int kBinSharePoints = 3;
const double kNormalisationLogStep =
    std::log(kNormalisationLastKev / kNormalisationFirstKev) / (kNormalisationNodeCount - 1);

// The first row k >= 2 with x_k > x (the last row when none is), as the samplers search.
int row_above(const AngularDensityTables& tables, double x) {
  return first_row_above(tables.momentum_transfer, x, momentum_row_guess(tables.momentum_row, x));
}

// S(x) / S_max by linear interpolation on the row interval ending at row k.
double binding_on_row(const AngularDensityTables& tables, int k, double x) {
  return std::clamp(interpolate_between_rows(tables.momentum_transfer, tables.binding_factor, k, x), 0.0, 1.0);
}

// The unnormalised incoherent density as an integrand over s = sin(theta/2):
// d cos(theta) = -4 s ds, so the integral over cos(theta) in [-1, 1] is that over s in [0, 1].
double incoherent_integrand(const AngularDensityTables& tables, int k, double compton_ratio, double momentum_scale,
                            double s) {
  const double x = s * momentum_scale;
  const double binding = x < kBindingLimit ? binding_on_row(tables, k, x) : 1.0;
  return 4.0 * s * klein_nishina_factor(compton_ratio, s) * binding;
}

// The next break of the incoherent integrand above row k's interval start: x_k, or the
// binding limit, in 1/A; 0 once the binding limit is passed (no more breaks).
double binding_break(const AngularDensityTables& tables, int k, bool past_limit) {
  if (past_limit) return 0.0;
  return std::min(tables.momentum_transfer[k], kBindingLimit);
}

}  // namespace

double incoherent_normalisation_by_quadrature(const AngularDensityTables& tables, double energy_kev) {
  const double momentum_scale = energy_kev / kPlanckTimesLight;
  const double compton_ratio = energy_kev / kElectronRestEnergy;
  // Pieces in s between the row momentum transfers (where S(x) has its kinks) and the
  // binding limit; Klein-Nishina is smooth on each.
  double sum = 0.0;
  double s = 0.0;
  int k = row_above(tables, 0.0);
  bool past_limit = false;
  while (s < 1.0) {
    const double next_x = binding_break(tables, k, past_limit);
    const double next_s = past_limit ? 1.0 : std::min(1.0, next_x / momentum_scale);
    const int row = k;
    sum += integrate_gauss_legendre<kNormalisationPoints>(
        [&](double t) { return incoherent_integrand(tables, row, compton_ratio, momentum_scale, t); }, s, next_s);
    s = next_s;
    if (!past_limit && next_x == kBindingLimit) past_limit = true;
    if (k < kFormFactorRows)
      ++k;
    else
      past_limit = true;
  }
  return sum;
}

void prepare_angular_densities(const FormFactorTable& form_factor, AngularDensityTables& tables) {
  const double s_max = form_factor.incoherent_function_max;
  for (int k = 1; k <= kFormFactorRows; ++k) {
    tables.momentum_transfer[k] = form_factor.momentum_transfer[k];
    tables.binding_factor[k] = form_factor.incoherent_function[k] / s_max;
  }
  for (int b = 0; b < kMomentumIndexCount; ++b) {
    const double x = static_cast<double>(b) / kMomentumIndexPerAngstrom;
    tables.momentum_row[static_cast<std::size_t>(b)] =
        static_cast<std::uint8_t>(first_row_above(tables.momentum_transfer, x, 2));
  }

  // Coherent: y = r C_max is uniform on [0, C_max); the row search picks the interval k
  // with C_(k-1) <= y < C_k (k = 2 also for y below C_1) and x is linear in y on it, so
  // the momentum transfer has the piecewise-constant density dC/dx / C_max. Below C_1
  // the first interval is extended down to x_1 - C_1 / slope (not below 0).
  const auto& xs = tables.momentum_transfer;
  const auto& c = form_factor.coherent_cumulative;
  for (int k = 2; k <= kFormFactorRows; ++k) {
    tables.coherent_slope[k] = (static_cast<double>(c[k]) - c[k - 1]) / (xs[k] - xs[k - 1]);
  }
  tables.coherent_lowest_x = xs[1];
  if (c[1] > 0.0F && tables.coherent_slope[2] > 0.0) {
    tables.coherent_lowest_x = std::max(0.0, xs[1] - c[1] / tables.coherent_slope[2]);
  }
  auto moment = [](double slope, double from, double to, int power) {
    return slope * (std::pow(to, power + 1) - std::pow(from, power + 1)) / (power + 1);
  };
  const double lowest = tables.coherent_lowest_x;
  tables.coherent_moment0[1] = moment(tables.coherent_slope[2], lowest, xs[1], 0);
  tables.coherent_moment2[1] = moment(tables.coherent_slope[2], lowest, xs[1], 2);
  tables.coherent_moment4[1] = moment(tables.coherent_slope[2], lowest, xs[1], 4);
  for (int k = 2; k <= kFormFactorRows; ++k) {
    const double slope = tables.coherent_slope[k];
    tables.coherent_moment0[k] = tables.coherent_moment0[k - 1] + moment(slope, xs[k - 1], xs[k], 0);
    tables.coherent_moment2[k] = tables.coherent_moment2[k - 1] + moment(slope, xs[k - 1], xs[k], 2);
    tables.coherent_moment4[k] = tables.coherent_moment4[k - 1] + moment(slope, xs[k - 1], xs[k], 4);
  }

  for (int node = 0; node < kNormalisationNodeCount; ++node) {
    const double energy = kNormalisationFirstKev * std::exp(node * kNormalisationLogStep);
    tables.incoherent_normalisation[static_cast<std::size_t>(node)] =
        incoherent_normalisation_by_quadrature(tables, energy);
  }
}

double incoherent_normalisation(const AngularDensityTables& tables, double energy_kev) {
  const double position = std::log(energy_kev / kNormalisationFirstKev) / kNormalisationLogStep;
  if (!(position >= 0.0) || !(position <= kNormalisationNodeCount - 1)) {
    return incoherent_normalisation_by_quadrature(tables, energy_kev);
  }
  const int node = std::min(static_cast<int>(position), kNormalisationNodeCount - 2);
  const double t = position - node;
  const auto& n = tables.incoherent_normalisation;
  return n[static_cast<std::size_t>(node)] +
         t * (n[static_cast<std::size_t>(node + 1)] - n[static_cast<std::size_t>(node)]);
}

double coherent_normalisation(const AngularDensityTables& tables, double energy_kev) {
  // The sampled density of x is dC/dx (1 + cos^2) / 2 on x up to E / 12.4 (sin(theta/2)
  // <= 1) and up to the last row. With a = 12.4 / E, cos = 1 - 2 a^2 x^2 and
  // (1 + cos^2) / 2 = 1 - 2 a^2 x^2 + 2 a^4 x^4, so the integral is a sum of moments.
  const double momentum_scale = energy_kev / kPlanckTimesLight;
  const auto& xs = tables.momentum_transfer;
  const double top = std::min(momentum_scale, xs[kFormFactorRows]);
  if (!(top > tables.coherent_lowest_x)) return 0.0;
  double m0 = tables.coherent_moment0[kFormFactorRows];
  double m2 = tables.coherent_moment2[kFormFactorRows];
  double m4 = tables.coherent_moment4[kFormFactorRows];
  if (top < xs[kFormFactorRows]) {
    const int k = row_above(tables, top);
    const double slope = tables.coherent_slope[k];
    const double from = xs[k - 1];
    const double top2 = top * top;
    const double from2 = from * from;
    m0 = tables.coherent_moment0[k - 1] + slope * (top - from);
    m2 = tables.coherent_moment2[k - 1] + slope * (top2 * top - from2 * from) / 3.0;
    m4 = tables.coherent_moment4[k - 1] + slope * (top2 * top2 * top - from2 * from2 * from) / 5.0;
  }
  const double a2 = 1.0 / (momentum_scale * momentum_scale);
  return m0 - 2.0 * a2 * m2 + 2.0 * a2 * a2 * m4;
}

EnergyDensities densities_at_energy(const AngularDensityTables& tables, double energy_kev) {
  EnergyDensities energy;
  energy.energy_kev = energy_kev;
  energy.momentum_scale = energy_kev / kPlanckTimesLight;
  energy.compton_ratio = energy_kev / kElectronRestEnergy;
  const double coherent = coherent_normalisation(tables, energy_kev);
  if (coherent > 0.0) energy.coherent_factor = energy.momentum_scale / (8.0 * std::numbers::pi * coherent);
  const double incoherent = incoherent_normalisation(tables, energy_kev);
  if (incoherent > 0.0) energy.incoherent_factor = 1.0 / (2.0 * std::numbers::pi * incoherent);
  return energy;
}

ScatteringDensities scattering_densities_per_sr(const AngularDensityTables& tables, const EnergyDensities& energy,
                                                double half_angle_sine) {
  const double s = std::clamp(half_angle_sine, kSmallestHalfAngleSine, 1.0);
  const double x = s * energy.momentum_scale;
  const int k = row_above(tables, x);
  ScatteringDensities densities;
  // Coherent, per steradian: p(x) dx / dOmega with dOmega = 2 pi d(cos) = 8 pi s ds and
  // x = s E / 12.4, p(x) = dC/dx (1 + cos^2) / 2 / N_coh.
  if (x >= tables.coherent_lowest_x && x < tables.momentum_transfer[kFormFactorRows]) {
    const double cosine = 1.0 - 2.0 * s * s;
    densities.coherent = tables.coherent_slope[k] * 0.5 * (1.0 + cosine * cosine) * energy.coherent_factor / s;
  }
  // Incoherent, per steradian: KN times binding over 2 pi N_inc.
  const double binding = x < kBindingLimit ? binding_on_row(tables, k, x) : 1.0;
  densities.incoherent = klein_nishina_factor(energy.compton_ratio, s) * binding * energy.incoherent_factor;
  return densities;
}

void incoherent_outgoing_bin_shares(const AngularDensityTables& tables, float energy_kev, OutgoingBinShares& shares,
                                    const AbsorberPair* absorbers) {
  const double energy = energy_kev;
  const double momentum_scale = energy / kPlanckTimesLight;
  const double compton_ratio = energy / kElectronRestEnergy;
  const double cutoff = kEnergyCutoffKev;
  // sin(theta/2) at which the outgoing energy is e: 1 - cos = (E / e - 1) / alpha = 2 s^2.
  auto half_angle_sine_at = [&](double e) { return std::sqrt(0.5 * (energy / e - 1.0) / compton_ratio); };
  bool below_cutoff = energy < cutoff;
  int bin = tally_bin(energy_kev);
  shares.highest_bin = bin;
  shares.lowest_bin = below_cutoff ? bin + 1 : bin;
  shares.share[static_cast<std::size_t>(bin)] = 0.0;
  shares.absorbed = {};
  // Walk s = sin(theta/2) from 0 (E' = E) to 1 (backscatter), in pieces bounded by the
  // bin edges of E', the cut-off and the kinks of the binding factor; bins are entered
  // from the highest down.
  double total = 0.0;
  double s = 0.0;
  int k = row_above(tables, 0.0);
  bool past_limit = false;
  while (s < 1.0) {
    // Lower edge of the current bin: tally_bin(e) = b for (b - 1 + 0.001) / 2 <= e.
    double edge_s = 1.0;
    if (!below_cutoff) {
      const double lower_edge = std::max((bin - 1 + 0.001) * 0.5, cutoff);
      edge_s = lower_edge < energy ? std::min(1.0, half_angle_sine_at(lower_edge)) : s;
    }
    const double next_x = binding_break(tables, k, past_limit);
    const double row_s = past_limit ? 1.0 : std::min(1.0, next_x / momentum_scale);
    const double next_s = std::max(s, std::min(edge_s, row_s));
    const int row = k;
    const double piece = integrate_gauss_legendre<kBinSharePoints>(
        [&](double t) { return incoherent_integrand(tables, row, compton_ratio, momentum_scale, t); }, s, next_s);
    total += piece;
    if (!below_cutoff) shares.share[static_cast<std::size_t>(bin)] += piece;
    if (!below_cutoff && absorbers != nullptr) {
      for (std::size_t m = 0; m < shares.absorbed.size(); ++m) {
        const EnergyAbsorptionTable& absorber = *(*absorbers)[m];
        shares.absorbed[m] += integrate_gauss_legendre<kBinSharePoints>(
            [&](double t) {
              const double outgoing = energy / (1.0 + 2.0 * compton_ratio * t * t);
              return incoherent_integrand(tables, row, compton_ratio, momentum_scale, t) *
                     kerma_per_fluence_kev_cm2_per_g(absorber, outgoing);
            },
            s, next_s);
      }
    }
    s = next_s;
    if (!below_cutoff && next_s == edge_s && s < 1.0) {
      // Into the next bin down, or below the cut-off when this bin's edge was the cut-off.
      if ((bin - 1 + 0.001) * 0.5 <= cutoff) {
        below_cutoff = true;
      } else {
        --bin;
        shares.lowest_bin = bin;
        shares.share[static_cast<std::size_t>(bin)] = 0.0;
      }
    }
    if (!past_limit && next_s == row_s) {
      if (next_x == kBindingLimit || k == kFormFactorRows)
        past_limit = true;
      else
        ++k;
    }
  }
  for (double& absorbed : shares.absorbed) absorbed /= total;
  if (shares.lowest_bin > shares.highest_bin) return;
  for (int b = shares.lowest_bin; b <= shares.highest_bin; ++b) shares.share[static_cast<std::size_t>(b)] /= total;
}

}  // namespace drevik
