/*
 * Checks the lagged Fibonacci generator against pinned values: fill_seed_table fills a 1-based
 * table of 55 entries and sets the lags j and k, seed_generator leaves them warmed up at 14 and
 * 45, and each draw_uniform divides a table entry by kGeneratorDivisor.
 */
#include <gtest/gtest.h>

#include "foundation/lagged_fibonacci.h"

namespace drevik {
namespace {

TEST(RandomGenerator, SeedsTheKnownTable) {
  RandomGenerator fresh;
  fill_seed_table(fresh);
  const int first[] = {3783, 7568, 15139, 13898, 11417};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(fresh.table[i], first[i - 1]) << "entry " << i;
  const int last[] = {16332, 16331, 16330, 16329, 16328, 16327};
  for (int i = 50; i <= 55; ++i) EXPECT_EQ(fresh.table[i], last[i - 50]) << "entry " << i;
  EXPECT_EQ(fresh.j, 24);
  EXPECT_EQ(fresh.k, 55);
  RandomGenerator generator;
  seed_generator(generator);
  EXPECT_EQ(generator.j, 14);
  EXPECT_EQ(generator.k, 45);
}

TEST(RandomGenerator, FirstDrawsAfterWarmUp) {
  RandomGenerator generator;
  seed_generator(generator);
  const struct {
    int entry;
    int value;
    float deviate;
  } expected[] = {{45, 11314, 0.6905476F}, {44, 1077, 0.06573446F}, {43, 7144, 0.4360325F}};
  // Each draw rewrites the entry at the current k and steps k down, so three draws touch entries
  // 45, 44 and 43, and the deviate is that entry over the divisor.
  for (const auto& draw : expected) {
    const float u = draw_uniform(generator);
    EXPECT_EQ(generator.table[draw.entry], draw.value);
    EXPECT_NEAR(u, draw.deviate, 5e-8F);
    EXPECT_EQ(u, static_cast<float>(draw.value) / 16384.099609375F);
  }
}

TEST(RandomGenerator, DeviatesStayBelowOne) {
  EXPECT_EQ(kGeneratorDivisor, 16384.099609375F);
  // The divisor lies just above 16384, so the largest entry, 16383, still maps below 1.
  EXPECT_LT(16383.0F / kGeneratorDivisor, 1.0F);
  EXPECT_NEAR(16383.0F / kGeneratorDivisor, 0.99993289F, 1e-8F);
  // Over a long stretch the lags wrap correctly and every value stays in range.
  RandomGenerator generator;
  seed_generator(generator);
  bool saw_zero = false;
  // Two million draws wrap both lags back from 1 to 55 many times.
  for (int i = 0; i < 2'000'000; ++i) {
    const float u = draw_uniform(generator);
    ASSERT_GE(u, 0.0F);
    ASSERT_LT(u, 1.0F);
    saw_zero = saw_zero || u == 0.0F;
    ASSERT_TRUE(generator.j >= 1 && generator.j <= 55 && generator.k >= 1 && generator.k <= 55);
  }
  EXPECT_TRUE(saw_zero);  // callers must guard their logarithms
}

}  // namespace
}  // namespace drevik
