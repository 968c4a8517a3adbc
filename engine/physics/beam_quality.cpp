/*
 * Works out a beam's quality from its per-bin photon shares alone. Each bin is weighted by its air
 * kerma per unit fluence, and a bisection finds the filter thickness that leaves a given fraction
 * of that kerma. beam_quality runs the bisection at one half and one quarter in aluminium and at
 * one half in copper. It then turns the shares into a mean energy and a fluence for air_kerma_ugy,
 * and inverts the aluminium coefficients at ln 2 / HVL1 to get the effective energy. Nothing is
 * shared between calls.
 */
#include "physics/beam_quality.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace drevik {

namespace {

// NaN marks a quantity that cannot be defined. It carries through the mm conversions, HVL2, the
// homogeneity coefficient and the effective-energy target, so a caller sees NaN rather than a
// plausible zero.
constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();
constexpr double kMmPerCm = 10.0;
// The thickest filter searched for a layer, and the bisection's tolerance.
constexpr double kThickestFilterCm = 100.0;
constexpr double kThicknessToleranceCm = 1e-9;
// Aluminium's K edge lies at 1.56 keV: from bin 4 (2 keV) on, its coefficient falls with the
// energy.
constexpr int kFirstBinAboveAluminiumEdge = 4;

}  // namespace

double air_kerma_transmission_thickness_cm(const BinArray& shares, const BinArray& mu_per_cm,
                                           const EnergyAbsorptionTable& air, double fraction) {
  BinCountArray weight{};
  double unfiltered = 0.0;
  for (int bin = 1; bin <= kEnergyBinCount; ++bin) {
    const auto b = static_cast<std::size_t>(bin);
    // Bins whose share is zero, negative or NaN keep weight 0, so transmitted skips them as well.
    if (!(shares[b] > 0.0F)) continue;
    weight[b] = shares[b] * kerma_per_fluence_kev_cm2_per_g(air, bin_energy_kev(bin));
    unfiltered += weight[b];
  }
  if (!(unfiltered > 0.0) || !(fraction > 0.0 && fraction < 1.0)) return kUndefined;
  auto transmitted = [&](double thickness_cm) {
    double sum = 0.0;
    for (int bin = 1; bin <= kEnergyBinCount; ++bin) {
      const auto b = static_cast<std::size_t>(bin);
      if (weight[b] > 0.0) sum += weight[b] * std::exp(-static_cast<double>(mu_per_cm[b]) * thickness_cm);
    }
    return sum / unfiltered;
  };
  double low = 0.0;
  double high = kThickestFilterCm;
  // With no filter the transmitted fraction is 1, above any valid fraction. If even 100 cm still
  // leaves more than the fraction, no bracket exists and the result is NaN.
  if (transmitted(high) > fraction) return kUndefined;
  // Each step keeps transmitted(low) > fraction >= transmitted(high). Halving 100 cm down to 1e-9
  // cm takes 37 steps, since 100 / 2^37 is about 7.3e-10.
  while (high - low > kThicknessToleranceCm) {
    const double middle = 0.5 * (low + high);
    (transmitted(middle) > fraction ? low : high) = middle;
  }
  return 0.5 * (low + high);
}

double air_kerma_ugy(const BinCountArray& photons_per_cm2, const EnergyAbsorptionTable& air) {
  double kerma = 0.0;
  for (int bin = 1; bin <= kEnergyBinCount; ++bin) {
    const double fluence = photons_per_cm2[static_cast<std::size_t>(bin)];
    if (fluence > 0.0) kerma += fluence * kerma_per_fluence_kev_cm2_per_g(air, bin_energy_kev(bin));
  }
  // Converts keV per gram into microgray.
  return kerma * kMicrograyPerKevPerGram;
}

BeamQuality beam_quality(const BinArray& shares, const AttenuationTable& attenuation, const EnergyAbsorptionTable& air,
                         double photons_per_cm2) {
  BeamQuality quality;
  const double half_cm = air_kerma_transmission_thickness_cm(shares, attenuation.aluminium_mu, air, 0.5);
  const double quarter_cm = air_kerma_transmission_thickness_cm(shares, attenuation.aluminium_mu, air, 0.25);
  quality.hvl1_al_mm = kMmPerCm * half_cm;
  // A NaN from either bisection makes HVL2 NaN.
  quality.hvl2_al_mm = kMmPerCm * (quarter_cm - half_cm);
  quality.homogeneity_coefficient = quality.hvl1_al_mm / quality.hvl2_al_mm;
  quality.hvl1_cu_mm = kMmPerCm * air_kerma_transmission_thickness_cm(shares, attenuation.copper_mu, air, 0.5);

  double photons = 0.0;
  double energy = 0.0;
  BinCountArray fluence{};
  for (int bin = 1; bin <= kEnergyBinCount; ++bin) {
    const double share = shares[static_cast<std::size_t>(bin)];
    if (!(share > 0.0)) continue;
    photons += share;
    energy += share * bin_energy_kev(bin);
    fluence[static_cast<std::size_t>(bin)] = share * photons_per_cm2;
  }
  quality.mean_energy_kev = photons > 0.0 ? energy / photons : kUndefined;
  quality.air_kerma_free_in_air_ugy = air_kerma_ugy(fluence, air);

  // Effective energy: mu_Al(E) x HVL1 = ln 2, between the two bins around that coefficient.
  quality.effective_energy_kev = kUndefined;
  // For example, HVL1 = 0.2 cm gives a target of 0.693 / 0.2 = 3.47 per cm. A NaN HVL1 gives a
  // non-finite target, so the loop does not run.
  const double target = std::numbers::ln2 / half_cm;
  for (int bin = kFirstBinAboveAluminiumEdge; bin < kEnergyBinCount && std::isfinite(target); ++bin) {
    const double mu_low = attenuation.aluminium_mu[static_cast<std::size_t>(bin)];
    const double mu_high = attenuation.aluminium_mu[static_cast<std::size_t>(bin + 1)];
    // Takes the first pair of adjacent bins whose coefficients bracket the target.
    if (!(mu_low >= target && target >= mu_high && mu_high > 0.0)) continue;
    // Log-log interpolation. With mu_low = 4, mu_high = 2 and target 2.83, t = ln(1.41) / ln 2 =
    // 0.5, so the energy is the geometric mean of the two bin energies. Equal coefficients give t
    // = 0.
    const double t = mu_low == mu_high ? 0.0 : std::log(mu_low / target) / std::log(mu_low / mu_high);
    quality.effective_energy_kev = bin_energy_kev(bin) * std::pow(bin_energy_kev(bin + 1) / bin_energy_kev(bin), t);
    break;
  }
  return quality;
}

}  // namespace drevik
