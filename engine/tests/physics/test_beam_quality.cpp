// The beam quality of an incident spectrum: half-value layers, homogeneity coefficient, mean
// and effective energy and air kerma, against single-energy beams (where every quantity is a
// closed form), a two-energy beam, and measured reference beams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine_test_support.h"
#include "foundation/run_conditions.h"
#include "io/data_files.h"
#include "physics/beam_quality.h"
#include "physics/incident_spectrum.h"

namespace drevik {
namespace {

class BeamQualityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    load_attenuation_table(std::filesystem::path(DREVIK_SOURCE_DATA_DIR) / kAttenuationFileName, attenuation_);
  }
  const EnergyAbsorptionTable& air() const { return testing::committed_energy_absorption().of(AbsorbingMaterial::air); }
  AttenuationTable attenuation_;
};

TEST_F(BeamQualityTest, ASingleEnergyHasItsOwnLayersAndEnergies) {
  for (const int bin : {40, 120, 300}) {  // 20, 60, 150 keV
    SCOPED_TRACE(bin);
    BinArray shares{};
    shares[static_cast<std::size_t>(bin)] = 1.0F;
    const BeamQuality q = beam_quality(shares, attenuation_, air(), 1.0e6);
    const double al_mm = 10.0 * std::log(2.0) / attenuation_.aluminium_mu[static_cast<std::size_t>(bin)];
    EXPECT_NEAR(q.hvl1_al_mm, al_mm, 1e-6 * al_mm);
    EXPECT_NEAR(q.hvl2_al_mm, al_mm, 1e-6 * al_mm);
    EXPECT_NEAR(q.homogeneity_coefficient, 1.0, 1e-6);
    const double cu_mm = 10.0 * std::log(2.0) / attenuation_.copper_mu[static_cast<std::size_t>(bin)];
    EXPECT_NEAR(q.hvl1_cu_mm, cu_mm, 1e-6 * cu_mm);
    EXPECT_EQ(q.mean_energy_kev, bin_energy_kev(bin));
    EXPECT_NEAR(q.effective_energy_kev, bin_energy_kev(bin), 1e-4);
  }
  // 60 keV, 1e6 photons/cm2: E x mu_en/rho of NIST's air table (0.03041 cm2/g), in uGy.
  BinArray shares{};
  shares[120] = 1.0F;
  EXPECT_NEAR(beam_quality(shares, attenuation_, air(), 1.0e6).air_kerma_free_in_air_ugy,
              1.0e6 * 60.0 * 0.03041 * 1.602176634e-7, 1e-9);
}

TEST_F(BeamQualityTest, TwoEnergiesHardenUnderTheFilter) {
  // Equal photon numbers at 30 and 100 keV: the layers solve the two-term transmission of the
  // air kerma, and the second layer is thicker than the first.
  BinArray shares{};
  shares[60] = 0.5F;
  shares[200] = 0.5F;
  const BeamQuality q = beam_quality(shares, attenuation_, air(), 1.0);
  const double a = 30.0 * mass_energy_absorption(air(), 30.0);
  const double b = 100.0 * mass_energy_absorption(air(), 100.0);
  auto transmitted = [&](double mm) {
    return (a * std::exp(-attenuation_.aluminium_mu[60] * mm / 10.0) +
            b * std::exp(-attenuation_.aluminium_mu[200] * mm / 10.0)) /
           (a + b);
  };
  EXPECT_NEAR(transmitted(q.hvl1_al_mm), 0.5, 1e-8);
  EXPECT_NEAR(transmitted(q.hvl1_al_mm + q.hvl2_al_mm), 0.25, 1e-8);
  EXPECT_GT(q.hvl2_al_mm, 1.5 * q.hvl1_al_mm);
  EXPECT_LT(q.homogeneity_coefficient, 0.67);
  EXPECT_EQ(q.mean_energy_kev, 65.0);
  EXPECT_GT(q.effective_energy_kev, 30.0);
  EXPECT_LT(q.effective_energy_kev, 100.0);
}

TEST_F(BeamQualityTest, NoPhotonsNoQuality) {
  const BinArray shares{};
  const BeamQuality q = beam_quality(shares, attenuation_, air(), 1.0e6);
  EXPECT_TRUE(std::isnan(q.hvl1_al_mm) && std::isnan(q.hvl2_al_mm) && std::isnan(q.hvl1_cu_mm));
  EXPECT_TRUE(std::isnan(q.mean_energy_kev) && std::isnan(q.effective_energy_kev));
  EXPECT_EQ(q.air_kerma_free_in_air_ugy, 0.0);
}

TEST_F(BeamQualityTest, FirstLayersOfMeasuredReferenceBeams) {
  // PTB's measured radiation qualities (Ankerhold 2000; see the spectrum tests): tungsten
  // anode at 20 deg, 2.5 mm Al, constant potential; Birch's formula. And the default beam.
  struct Beam {
    float kv;
    double measured_hvl1_mm;
  };
  for (const Beam& beam : {Beam{50.0F, 1.72}, Beam{80.0F, 2.59}, Beam{100.0F, 3.23}, Beam{150.0F, 5.01}}) {
    RunConditions c;
    c.tube_voltage_kv = beam.kv;
    c.target_angle_deg = 20.0F;
    c.formula_code = 1;
    c.rectification_code = 1;
    DerivedValues d;
    d.inherent_filtration_cm = 0.25F;
    BinArray spectrum{};
    build_incident_spectrum(c, d, attenuation_, spectrum);
    const BeamQuality q = beam_quality(spectrum, attenuation_, air(), 1.0);
    std::printf(
        "  %5.0f kV: HVL1 %.3f mm Al (measured %.2f), HVL2 %.3f mm Al, h %.3f, HVL1 %.4f mm Cu, "
        "mean %.2f keV, effective %.2f keV\n",
        static_cast<double>(beam.kv), q.hvl1_al_mm, beam.measured_hvl1_mm, q.hvl2_al_mm, q.homogeneity_coefficient,
        q.hvl1_cu_mm, q.mean_energy_kev, q.effective_energy_kev);
    EXPECT_NEAR(q.hvl1_al_mm, beam.measured_hvl1_mm, 0.01 * beam.measured_hvl1_mm) << beam.kv << " kV";
    EXPECT_GT(q.hvl2_al_mm, q.hvl1_al_mm);
  }
}

}  // namespace
}  // namespace drevik
