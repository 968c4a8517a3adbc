// The energy grid: the bin a photon is counted in, and the bins of a tube voltage.
#include <gtest/gtest.h>

#include "foundation/energy_grid.h"

namespace drevik {
namespace {

TEST(TallyBin, PutsEachEnergyInItsHalfKevBin) {
  const struct {
    float energy_kev;
    int bin;
  } cases[] = {{30.2F, 61}, {30.0F, 60}, {30.0004F, 60}, {30.0006F, 61}, {2.0F, 4}, {0.5F, 1}, {300.0F, 600}};
  for (const auto& c : cases) EXPECT_EQ(tally_bin(c.energy_kev), c.bin) << c.energy_kev;
}

}  // namespace
}  // namespace drevik
