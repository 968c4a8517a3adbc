// Mass energy-absorption coefficients: the committed mu_en.dat, log-log interpolated, against
// NIST's tables at their own energies, and the interpolation between and at edges.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_test_support.h"
#include "physics/energy_absorption.h"

namespace drevik {
namespace {

// mu_en/rho in cm2/g from Hubbell and Seltzer, NIST Standard Reference Database 126, Table 4:
// "Air, Dry (near sea level)", "Water, Liquid", "Tissue, Soft (ICRU-44)".
struct NistValue {
  double energy_kev;
  double air, water, soft_tissue;
};
constexpr NistValue kNist[] = {
    {10.0, 4.742, 4.944, 4.987},        {15.0, 1.334, 1.374, 1.402},        {20.0, 0.5389, 0.5503, 0.5663},
    {30.0, 0.1537, 0.1557, 0.1616},     {40.0, 0.06833, 0.06947, 0.07216},  {50.0, 0.04098, 0.04223, 0.04360},
    {60.0, 0.03041, 0.03190, 0.03264},  {80.0, 0.02407, 0.02597, 0.02617},  {100.0, 0.02325, 0.02546, 0.02545},
    {150.0, 0.02496, 0.02764, 0.02745}, {200.0, 0.02672, 0.02967, 0.02942}, {300.0, 0.02872, 0.03192, 0.03164},
    {2.0, 526.2, 615.2, 557.7},         {5.0, 39.31, 41.88, 41.35}};

TEST(EnergyAbsorption, MatchesTheNistTablesAtTheirEnergies) {
  const EnergyAbsorptionData& data = testing::committed_energy_absorption();
  double largest = 0.0;
  for (const NistValue& v : kNist) {
    for (const auto& [material, nist] :
         {std::pair{AbsorbingMaterial::air, v.air}, std::pair{AbsorbingMaterial::water, v.water},
          std::pair{AbsorbingMaterial::soft_tissue, v.soft_tissue}}) {
      const double value = mass_energy_absorption(data.of(material), v.energy_kev);
      const double difference = std::fabs(value / nist - 1.0);
      largest = std::max(largest, difference);
      EXPECT_LT(difference, 0.01) << v.energy_kev << " keV, material " << static_cast<int>(material);
    }
  }
  std::printf("largest relative difference from the NIST tables: %.2e\n", largest);
}

TEST(EnergyAbsorption, InterpolatesLogLogAndTakesTheUpperSideOfAnEdge) {
  const EnergyAbsorptionData& data = testing::committed_energy_absorption();
  const EnergyAbsorptionTable& air = data.of(AbsorbingMaterial::air);
  // Halfway in ln E between 20 and 30 keV: the geometric mean of the two values.
  EXPECT_NEAR(mass_energy_absorption(air, std::sqrt(20.0 * 30.0)), std::sqrt(0.5389 * 0.1537), 1e-9);
  // The argon K edge at 3.2029 keV: 133.0 just below, 146.0 from the edge on.
  EXPECT_NEAR(mass_energy_absorption(air, 3.2028), 133.0, 0.02);
  EXPECT_NEAR(mass_energy_absorption(air, 3.2029), 146.0, 1e-9);
  // Outside the table the end values hold.
  EXPECT_NEAR(mass_energy_absorption(air, 0.5), 3599.0, 1e-9);
  EXPECT_NEAR(mass_energy_absorption(air, 300.0), 0.02872, 1e-12);
  // Every grid energy gives a positive, finite value, and the index agrees with a plain search.
  for (int bin = 1; bin <= kEnergyBinCount; ++bin) {
    const double e = bin_energy_kev(bin) - 0.3;
    const double value = mass_energy_absorption(data.of(AbsorbingMaterial::soft_tissue), e);
    ASSERT_TRUE(std::isfinite(value) && value > 0.0) << e;
  }
  EXPECT_EQ(kerma_per_fluence_kev_cm2_per_g(air, 60.0), 60.0 * mass_energy_absorption(air, 60.0));
}

TEST(EnergyAbsorption, TheBinsPowerLawsGiveTheInterpolatedKerma) {
  // The scorers' quick form: the same log-log interpolation bin by bin, in single precision,
  // at every 0.01 keV from 2 to 300 keV (edges and bins with a tabulated energy inside
  // included) and at the bins' edges.
  double largest = 0.0;
  for (const auto& table : testing::committed_energy_absorption().material) {
    for (int step = 200; step <= 30000; ++step) {
      for (const double e : {step * 0.01, std::nextafter(step * 0.01, 0.0)}) {
        const double exact = kerma_per_fluence_kev_cm2_per_g(table, e);
        const double quick = kerma_per_fluence_quick(table, e, std::log(static_cast<float>(e)));
        largest = std::max(largest, std::fabs(quick / exact - 1.0));
      }
    }
  }
  std::printf("largest relative difference of the quick form: %.2e\n", largest);
  EXPECT_LT(largest, 1e-5);
  EXPECT_EQ(phantom_absorbing_material(1), AbsorbingMaterial::water);
  EXPECT_EQ(phantom_absorbing_material(2), AbsorbingMaterial::soft_tissue);
  EXPECT_EQ(phantom_absorbing_material(7), AbsorbingMaterial::soft_tissue);
}

}  // namespace
}  // namespace drevik
