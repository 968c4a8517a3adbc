// Sharing a tabulated spectrum out over the source bins, against integrals worked out by hand
// and by brute-force numerical integration.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physics/tabulated_spectrum.h"

namespace drevik {
namespace {

// The density of the points at energy e by its own linear interpolation, 0 outside.
double density_at(const std::vector<SpectrumPoint>& points, double e) {
  for (std::size_t k = 1; k < points.size(); ++k) {
    if (e >= points[k - 1].energy_kev && e <= points[k].energy_kev) {
      const double t = (e - points[k - 1].energy_kev) / (points[k].energy_kev - points[k - 1].energy_kev);
      return points[k - 1].fluence_per_kev + t * (points[k].fluence_per_kev - points[k - 1].fluence_per_kev);
    }
  }
  return 0.0;
}

TEST(TabulatedSpectrum, AFlatDensityFillsItsBinsEvenly) {
  BinArray shares;
  const std::vector<SpectrumPoint> flat = {{10.0, 3.0}, {50.0, 3.0}};
  EXPECT_EQ(share_tabulated_spectrum(flat, shares), 100);  // 50 keV is the top of bin 100
  for (int bin = 1; bin <= kEnergyBinCount; ++bin) {
    const double expected = bin > 20 && bin <= 100 ? 1.0 / 80.0 : 0.0;
    EXPECT_NEAR(shares[bin], expected, 1e-7) << bin;
  }
}

TEST(TabulatedSpectrum, ARampGivesTheIntegralOfEachBin) {
  // f(E) = E from 0 to 100 keV: bin i holds (E_i^2 - E_{i-1}^2) / 2 of a total 100^2 / 2.
  BinArray shares;
  const std::vector<SpectrumPoint> ramp = {{0.0, 0.0}, {100.0, 100.0}};
  EXPECT_EQ(share_tabulated_spectrum(ramp, shares), 200);
  for (int bin = 1; bin <= 200; ++bin) {
    const double upper = 0.5 * bin;
    const double lower = upper - 0.5;
    EXPECT_NEAR(shares[bin], (upper * upper - lower * lower) / (100.0 * 100.0), 2e-8) << bin;
  }
  EXPECT_EQ(shares[201], 0.0F);
}

TEST(TabulatedSpectrum, PointsOffTheBinEdgesMatchBruteForceIntegration) {
  // Irregular points with a narrow peak, a kink inside a bin and a top inside bin 241.
  const std::vector<SpectrumPoint> points = {{3.3, 0.0},  {20.1, 4.0},   {58.9, 1.0},  {59.3, 9.0},
                                             {59.4, 1.0}, {97.77, 0.25}, {120.2, 0.0}, {120.3, 0.5}};
  BinArray shares;
  EXPECT_EQ(share_tabulated_spectrum(points, shares), 241);  // 120.3 keV lies in (120.0, 120.5]
  // Midpoint sums with 20000 steps a bin.
  constexpr int kSteps = 20000;
  std::vector<double> integral(kEnergyBinCount + 1, 0.0);
  double total = 0.0;
  for (int bin = 1; bin <= 242; ++bin) {
    for (int s = 0; s < kSteps; ++s) {
      const double e = 0.5 * (bin - 1) + 0.5 * (s + 0.5) / kSteps;
      integral[static_cast<std::size_t>(bin)] += density_at(points, e) * 0.5 / kSteps;
    }
    total += integral[static_cast<std::size_t>(bin)];
  }
  for (int bin = 1; bin <= 242; ++bin) {
    EXPECT_NEAR(shares[bin], integral[static_cast<std::size_t>(bin)] / total, 1e-7) << bin;
  }
}

TEST(TabulatedSpectrum, AHistogramWrittenAsStepsComesBackBinForBin) {
  // A spectrum given per source bin, written as a step density (flat over each bin), gives the
  // same shares: the tabulated route neither moves photons between bins nor loses them.
  BinArray given{};
  double sum = 0.0;
  for (int bin = 4; bin <= 280; ++bin) {
    given[bin] = static_cast<float>(std::exp(-0.03 * bin) * (bin % 7 == 0 ? 5.0 : 1.0));
    sum += given[bin];
  }
  std::vector<SpectrumPoint> steps;
  for (int bin = 4; bin <= 280; ++bin) {
    const double density = given[bin] / sum / 0.5;
    steps.push_back({0.5 * (bin - 1) + 1e-9, density});
    steps.push_back({0.5 * bin, density});
  }
  BinArray shares;
  EXPECT_EQ(share_tabulated_spectrum(steps, shares), 280);
  for (int bin = 1; bin <= kEnergyBinCount; ++bin) {
    EXPECT_NEAR(shares[bin], given[bin] / sum, 2e-7 * given[bin] / sum + 1e-12) << bin;
  }
}

TEST(TabulatedSpectrum, AnyScaleGivesTheSameShares) {
  BinArray unit;
  BinArray tiny;
  BinArray huge;
  const std::vector<SpectrumPoint> base = {{15.0, 0.0}, {40.0, 2.0}, {150.0, 0.0}};
  std::vector<SpectrumPoint> small = base;
  std::vector<SpectrumPoint> large = base;
  for (SpectrumPoint& p : small) p.fluence_per_kev *= 1e-300;
  for (SpectrumPoint& p : large) p.fluence_per_kev *= 1e300;  // whose sum would overflow
  EXPECT_EQ(share_tabulated_spectrum(base, unit), 300);
  EXPECT_EQ(share_tabulated_spectrum(small, tiny), 300);
  EXPECT_EQ(share_tabulated_spectrum(large, huge), 300);
  for (int bin = 1; bin <= kEnergyBinCount; ++bin) {
    EXPECT_FLOAT_EQ(tiny[bin], unit[bin]) << bin;
    EXPECT_FLOAT_EQ(huge[bin], unit[bin]) << bin;
  }
}

TEST(TabulatedSpectrum, NoFluenceGivesNoBin) {
  BinArray shares;
  shares.fill(1.0F);
  const std::vector<SpectrumPoint> zero = {{10.0, 0.0}, {20.0, 0.0}};
  EXPECT_EQ(share_tabulated_spectrum(zero, shares), 0);
  for (int bin = 0; bin <= kEnergyBinCount; ++bin) EXPECT_EQ(shares[bin], 0.0F) << bin;
  // A spectrum that reaches the top of the grid fills bin 600 and no more.
  const std::vector<SpectrumPoint> top = {{299.0, 1.0}, {300.0, 1.0}};
  EXPECT_EQ(share_tabulated_spectrum(top, shares), kEnergyBinCount);
  EXPECT_NEAR(shares[kEnergyBinCount], 0.5, 1e-7);
}

}  // namespace
}  // namespace drevik
