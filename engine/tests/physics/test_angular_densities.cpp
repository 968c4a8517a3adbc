// The angular densities of the scattering samplers: each density against a histogram of
// its own sampler's draws (chi-square), the normalisations, and the outgoing-energy
// shares of incoherent scattering against the sampler's outgoing energies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "engine_test_support.h"
#include "foundation/gauss_legendre.h"
#include "foundation/lagged_fibonacci.h"
#include "io/data_files.h"
#include "physics/angular_densities.h"
#include "physics/scattering_samplers.h"
#include "scattering_fixtures.h"
#include "transport/counter_geometry.h"
#include "transport/photon_loop.h"

namespace drevik {
namespace {

// The water tables as the engine loads them, with the samplers' index and the densities.
using WaterDensities = drevik::testing::WaterTablesTest;

// Probability of sin(theta/2) in [s_low, s_high] under a density per steradian:
// dOmega = 2 pi d(cos theta) = 8 pi s ds, integrated on many small Gauss-Legendre panels.
template <typename Density>
double probability_between(const Density& density_per_sr, double s_low, double s_high, int panels = 16) {
  double sum = 0.0;
  const double width = (s_high - s_low) / panels;
  for (int i = 0; i < panels; ++i) {
    sum += integrate_gauss_legendre<8>([&](double s) { return density_per_sr(s) * 8.0 * std::numbers::pi * s; },
                                       s_low + i * width, s_low + (i + 1) * width);
  }
  return sum;
}

struct ChiSquare {
  double value = 0.0;
  int degrees = 0;
};

// Pearson's chi-square of observed counts against expected probabilities, adjacent bins
// merged until each expects at least 100 events.
ChiSquare chi_square(const std::vector<double>& observed, const std::vector<double>& probability, double events) {
  ChiSquare result;
  double o = 0.0;
  double e = 0.0;
  int bins = 0;
  for (std::size_t i = 0; i < observed.size(); ++i) {
    o += observed[i];
    e += probability[i] * events;
    if (e >= 100.0 || i + 1 == observed.size()) {
      result.value += (o - e) * (o - e) / e;
      ++bins;
      o = 0.0;
      e = 0.0;
    }
  }
  result.degrees = bins - 1;
  return result;
}

// A chi-square beyond the mean by more than five standard deviations fails.
double chi_square_limit(int degrees) { return degrees + 5.0 * std::sqrt(2.0 * degrees); }

TEST_F(WaterDensities, EachDensityIntegratesToOneOverTheSphere) {
  // Energies off the normalisation grid, the lowest and the highest photon energies.
  for (const double energy : {2.0, 2.0625001, 7.3, 33.3333, 88.88, 151.17, 299.99}) {
    const EnergyDensities at = densities_at_energy(*angular_, energy);
    // Split at the rows (where dC/dx jumps) so that each panel is smooth.
    double coherent = 0.0;
    double incoherent = 0.0;
    double s = 0.0;
    for (int k = 2; k <= kFormFactorRows + 1 && s < 1.0; ++k) {
      const double next =
          k <= kFormFactorRows ? std::min(1.0, angular_->momentum_transfer[k] / at.momentum_scale) : 1.0;
      coherent += probability_between([&](double t) { return scattering_densities_per_sr(*angular_, at, t).coherent; },
                                      s, next, 4);
      incoherent += probability_between(
          [&](double t) { return scattering_densities_per_sr(*angular_, at, t).incoherent; }, s, next, 4);
      s = next;
    }
    EXPECT_NEAR(coherent, 1.0, 1e-9) << energy << " keV";
    EXPECT_NEAR(incoherent, 1.0, 1e-6) << energy << " keV";
  }
}

TEST_F(WaterDensities, TheIncoherentNormalisationTableMatchesItsQuadrature) {
  std::mt19937_64 engine(7);
  std::uniform_real_distribution<double> energy(2.0, 300.0);
  double worst = 0.0;
  for (int i = 0; i < 2000; ++i) {
    const double e = energy(engine);
    const double exact = incoherent_normalisation_by_quadrature(*angular_, e);
    worst = std::max(worst, std::fabs(incoherent_normalisation(*angular_, e) / exact - 1.0));
  }
  std::printf("largest relative error of the interpolated incoherent normalisation: %.2e\n", worst);
  EXPECT_LT(worst, 1e-6);
}

TEST_F(WaterDensities, IncoherentDensityMatchesTheSamplersDraws) {
  RandomGenerator generator;
  seed_generator(generator);
  constexpr int kEvents = 200000;
  constexpr int kBins = 50;  // equal widths in cos(theta)
  for (const float energy : {5.0F, 40.0F, 150.0F}) {
    std::vector<double> observed(kBins, 0.0);
    for (int i = 0; i < kEvents; ++i) {
      const float c = sample_incoherent(energy, material_->form_factor, transport_->scattering, generator).angle.cos_theta;
      observed[static_cast<std::size_t>(std::clamp(static_cast<int>((1.0F - c) * 0.5F * kBins), 0, kBins - 1))] += 1.0;
    }
    const EnergyDensities at = densities_at_energy(*angular_, energy);
    std::vector<double> probability(kBins);
    for (int b = 0; b < kBins; ++b) {
      // Bin b: 1 - cos from 2 b / n to 2 (b + 1) / n, so s = sqrt((1 - cos) / 2).
      probability[static_cast<std::size_t>(b)] =
          probability_between([&](double s) { return scattering_densities_per_sr(*angular_, at, s).incoherent; },
                              std::sqrt(static_cast<double>(b) / kBins), std::sqrt(static_cast<double>(b + 1) / kBins));
    }
    const ChiSquare chi = chi_square(observed, probability, kEvents);
    std::printf("incoherent %5.1f keV: chi-square %.1f for %d degrees of freedom\n", energy, chi.value, chi.degrees);
    EXPECT_LT(chi.value, chi_square_limit(chi.degrees)) << energy << " keV";
  }
}

TEST_F(WaterDensities, CoherentDensityMatchesTheSamplersDraws) {
  RandomGenerator generator;
  seed_generator(generator);
  constexpr int kEvents = 200000;
  // Bins: the row intervals of the momentum transfer x = sin(theta/2) E / 12.4, where
  // the density is smooth, up to the largest x the energy allows. 3 keV exercises the
  // redraw of sin(theta/2) > 1.
  for (const float energy : {3.0F, 30.0F, 100.0F}) {
    const EnergyDensities at = densities_at_energy(*angular_, energy);
    std::vector<double> edges{0.0};
    for (int k = 2; k <= kFormFactorRows && edges.back() < 1.0; ++k) {
      edges.push_back(std::min(1.0, angular_->momentum_transfer[k] / at.momentum_scale));
    }
    std::vector<double> observed(edges.size() - 1, 0.0);
    for (int i = 0; i < kEvents; ++i) {
      const float c = sample_coherent(energy, material_->form_factor, transport_->scattering, generator).cos_theta;
      const double s = std::sqrt(std::max(0.0, (1.0 - static_cast<double>(c)) * 0.5));
      const auto bin = std::upper_bound(edges.begin(), edges.end(), s) - edges.begin() - 1;
      observed[static_cast<std::size_t>(std::clamp<long>(bin, 0, static_cast<long>(observed.size()) - 1))] += 1.0;
    }
    std::vector<double> probability(observed.size());
    for (std::size_t b = 0; b < observed.size(); ++b) {
      probability[b] = probability_between(
          [&](double s) { return scattering_densities_per_sr(*angular_, at, s).coherent; }, edges[b], edges[b + 1]);
    }
    const ChiSquare chi = chi_square(observed, probability, kEvents);
    std::printf("coherent %5.1f keV: chi-square %.1f for %d degrees of freedom\n", energy, chi.value, chi.degrees);
    EXPECT_LT(chi.value, chi_square_limit(chi.degrees)) << energy << " keV";
  }
}

TEST_F(WaterDensities, OutgoingBinSharesMatchTheSamplersEnergies) {
  RandomGenerator generator;
  seed_generator(generator);
  constexpr int kEvents = 200000;
  // 2.01 keV: E' runs from 1.994 to 2.01 keV, and the part below 2 keV is lost.
  for (const float energy : {2.01F, 60.3F, 150.0F}) {
    auto shares = std::make_unique<OutgoingBinShares>();
    incoherent_outgoing_bin_shares(*angular_, energy, *shares);
    std::vector<double> observed(kEnergyBinCount + 2, 0.0);  // [601]: below the cut-off
    for (int i = 0; i < kEvents; ++i) {
      const float e = sample_incoherent(energy, material_->form_factor, transport_->scattering, generator).energy_kev;
      observed[e < kEnergyCutoffKev ? kEnergyBinCount + 1 : static_cast<std::size_t>(tally_bin(e))] += 1.0;
    }
    std::vector<double> probability(kEnergyBinCount + 2, 0.0);
    double kept = 0.0;
    for (int b = shares->lowest_bin; b <= shares->highest_bin; ++b) {
      probability[static_cast<std::size_t>(b)] = shares->share[static_cast<std::size_t>(b)];
      kept += shares->share[static_cast<std::size_t>(b)];
    }
    probability[kEnergyBinCount + 1] = 1.0 - kept;
    for (std::size_t b = 0; b < observed.size(); ++b) {
      if (probability[b] == 0.0) {
        EXPECT_EQ(observed[b], 0.0) << energy << " keV, bin " << b;
      }
    }
    // Bins with a share, then the loss below the cut-off.
    std::vector<double> o;
    std::vector<double> p;
    for (std::size_t b = 0; b < observed.size(); ++b) {
      if (probability[b] > 0.0) {
        o.push_back(observed[b]);
        p.push_back(probability[b]);
      }
    }
    const ChiSquare chi = chi_square(o, p, kEvents);
    std::printf("outgoing bins %6.2f keV: bins %d..%d, share at or above 2 keV %.4f, chi-square %.1f for %d\n", energy,
                shares->lowest_bin, shares->highest_bin, kept, chi.value, chi.degrees);
    EXPECT_LT(chi.value, chi_square_limit(std::max(chi.degrees, 1))) << energy << " keV";
  }
}

TEST_F(WaterDensities, OutgoingKermaIsTheMeanOverTheSamplersEnergies) {
  // The kerma of the outgoing photons at their exact energies: the mean of E' mu_en/rho(E')
  // over the sampler's outgoing energies (0 below the cut-off), air and water.
  RandomGenerator generator;
  seed_generator(generator);
  constexpr int kEvents = 200000;
  const EnergyAbsorptionData& data = testing::committed_energy_absorption();
  const AbsorberPair absorbers = {&data.of(AbsorbingMaterial::air), &data.of(AbsorbingMaterial::water)};
  for (const float energy : {2.01F, 30.0F, 60.3F, 150.0F}) {
    auto shares = std::make_unique<OutgoingBinShares>();
    incoherent_outgoing_bin_shares(*angular_, energy, *shares, &absorbers);
    for (std::size_t m = 0; m < absorbers.size(); ++m) {
      double sum = 0.0;
      double squares = 0.0;
      for (int i = 0; i < kEvents; ++i) {
        const float e = sample_incoherent(energy, material_->form_factor, transport_->scattering, generator).energy_kev;
        const double k = e < kEnergyCutoffKev ? 0.0 : kerma_per_fluence_kev_cm2_per_g(*absorbers[m], e);
        sum += k;
        squares += k * k;
      }
      const double mean = sum / kEvents;
      const double error = std::sqrt(std::max(0.0, squares / kEvents - mean * mean) / kEvents);
      std::printf("outgoing kerma %6.2f keV, material %zu: %.6g, sampled %.6g +- %.2g\n", energy, m,
                  shares->absorbed[m], mean, error);
      EXPECT_NEAR(shares->absorbed[m], mean, 4.0 * error + 1e-12) << energy << " keV";
    }
  }
}

}  // namespace
}  // namespace drevik
