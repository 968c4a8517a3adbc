// The samplers' mean acceptance from the tables, against closed forms and against
// sampling with the samplers themselves.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/scattering_samplers.h"
#include "foundation/lagged_fibonacci.h"
#include "physics/sampler_acceptance.h"
#include "scattering_fixtures.h"

namespace drevik {
namespace {

using drevik::testing::linear_table;

TEST(CoherentAcceptance, UniformMomentumTransferHasAClosedForm) {
  // x uniform on 0..12 1/A. At E = 12 x 12.4 keV every x is possible and u = x / 12 is
  // uniform: the mean Thomson factor is the integral of 1 - 2 u^2 + 2 u^4, 11/15. At half
  // that energy only half the draws are possible, with the same mean factor.
  const FormFactorTable table = linear_table(12.0F, [](float x) { return x; });
  EXPECT_NEAR(coherent_acceptance(table, 12.0 * 12.4), 11.0 / 15.0, 1e-6);
  EXPECT_NEAR(coherent_acceptance(table, 6.0 * 12.4), 0.5 * 11.0 / 15.0, 1e-6);
  EXPECT_NEAR(coherent_acceptance(table, 0.6 * 12.4), 0.05 * 11.0 / 15.0, 1e-6);
}

TEST(CoherentAcceptance, AgreesWithTheDrawsTheSamplerTakes) {
  // Above 12 x 12.4 keV every momentum transfer is possible, and each try takes two draws
  // (x and the Thomson test): the acceptance is 2 / (draws per event). S rises to 12.
  const FormFactorTable table = linear_table(12.0F, [](float x) { return x * x; });
  ScatteringIndex tables;
  prepare_scattering_index(table, tables);
  RandomGenerator generator;
  seed_generator(generator);
  constexpr int kEvents = 200000;
  long long draws = 0;
  for (int i = 0; i < kEvents; ++i) {
    const RandomGenerator before = generator;
    (void)sample_coherent(160.0F, table, tables, generator);
    // Steps of the generator taken: the lag index k falls by one per draw, modulo 55.
    draws += (before.k - generator.k + kGeneratorTableSize) % kGeneratorTableSize;
  }
  // The count is exact as long as no event takes 55 draws (27 rejections in a row at an
  // acceptance near 0.7: never).
  const double measured = 2.0 * kEvents / static_cast<double>(draws);
  const double expected = coherent_acceptance(table, 160.0);
  // Binomial spread of the tries: relative sd about sqrt((1 - A) / (A events)).
  EXPECT_NEAR(measured, expected, 4.0 * expected * std::sqrt((1.0 - expected) / (expected * kEvents)));
}

TEST(IncoherentBindingAcceptance, IsTheKleinNishinaMeanOfTheScatteringFunction) {
  // With S(x) = x / 12 and x = s E / 12.4 below the binding limit, the acceptance is
  // E / (12 x 12.4) times the Klein-Nishina mean of s = sin(theta/2), here taken from the
  // sampler itself with a table that never rejects.
  const FormFactorTable binding = linear_table(12.0F, [](float x) { return x; });
  const FormFactorTable free_electrons = linear_table(12.0F, [](float) { return 1.0F; });
  ScatteringIndex tables;
  prepare_scattering_index(free_electrons, tables);
  RandomGenerator generator;
  seed_generator(generator);
  for (const float energy : {20.0F, 100.0F}) {
    constexpr int kEvents = 100000;
    double sum = 0.0;
    double sum_squares = 0.0;
    for (int i = 0; i < kEvents; ++i) {
      const IncoherentResult result = sample_incoherent(energy, free_electrons, tables, generator);
      const double s = std::sqrt((1.0 - result.angle.cos_theta) * 0.5);
      sum += s;
      sum_squares += s * s;
    }
    const double mean = sum / kEvents;
    const double sd = std::sqrt(sum_squares / kEvents - mean * mean);
    const double scale = energy / (12.0 * 12.4);
    EXPECT_NEAR(incoherent_binding_acceptance(binding, energy), scale * mean, 4.0 * scale * sd / std::sqrt(kEvents))
        << energy << " keV";
  }
  // Above the binding limit every event is accepted: at 300 keV x reaches 24 1/A.
  const FormFactorTable step = linear_table(12.0F, [](float x) { return x < 10.0F ? 0.0F : 1.0F; });
  const double above_limit = incoherent_binding_acceptance(step, 300.0);
  EXPECT_GT(above_limit, 0.3);
  EXPECT_LT(above_limit, 0.7);
  EXPECT_EQ(incoherent_binding_acceptance(step, 100.0), 0.0);  // x at most 8.06: S = 0 throughout
}

}  // namespace
}  // namespace drevik
