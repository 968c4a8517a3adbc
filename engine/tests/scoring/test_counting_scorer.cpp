// The counting scorer: a flight through a counter counts once there, under its kind and bin.
#include <gtest/gtest.h>

#include <memory>

#include "engine_test_support.h"
#include "scoring/counting_scorer.h"

namespace drevik {
namespace {

CounterKerma water_kerma() { return {testing::committed_energy_absorption(), 1}; }

// The six depth counters over the whole grid.
const CounterGeometry kDepthCounters;
const CellLayout kLayout;

std::unique_ptr<CountingScorer> depth_counter_scorer() {
  return std::make_unique<CountingScorer>(water_kerma(), kDepthCounters, kLayout);
}

// The counts of one history, read back from the sums it ends into.
double counted(const ScoreSums& sums, int depth, int kind, int bin) {
  return sums.sum[static_cast<std::size_t>(kLayout.counter_cell(depth, kind, bin))];
}
double kerma_of(const ScoreSums& sums, int counter, int material, int kind) {
  return sums.sum[static_cast<std::size_t>(kLayout.kerma_cell(counter, material, kind))];
}

Flight flight_between(Point start, Point end, float energy_kev, int kind, bool leaves_phantom = false) {
  Flight flight;
  flight.start = start;
  flight.end = end;
  flight.energy_kev = energy_kev;
  flight.kind = kind;
  flight.leaves_phantom = leaves_phantom;
  return flight;
}

TEST(CountingScorer, CountsOncePerDepthUnderKindAndBin) {
  auto scorer = depth_counter_scorer();
  auto sums = std::make_unique<ScoreSums>();
  // Along the axis through every counter, both directions, as primary then scatter.
  scorer->flight(flight_between({0.0F, 0.0F, -1.0F}, {0.0F, 0.0F, 21.0F}, 60.0F, kPrimary));
  scorer->flight(flight_between({0.0F, 0.1F, 25.0F}, {0.0F, 0.0F, 4.0F}, 30.2F, kScatter));
  scorer->end_history(*sums);
  double everything = 0.0;
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    EXPECT_EQ(counted(*sums, depth, kPrimary, 120), 1.0) << depth;
    EXPECT_EQ(counted(*sums, depth, kScatter, 61), depth >= 3 ? 1.0 : 0.0) << depth;
    EXPECT_EQ(counted(*sums, depth, kTotal, 61) + counted(*sums, depth, kTotal, 120), depth >= 3 ? 2.0 : 1.0);
    for (int bin = 1; bin <= kEnergyBinCount; ++bin) {
      everything += counted(*sums, depth, kPrimary, bin) + counted(*sums, depth, kScatter, bin);
    }
  }
  EXPECT_EQ(everything, 6.0 + 4.0);
}

TEST(CountingScorer, AFlightLeavingThePhantomCountsAsAHalfLine) {
  // Out through the entrance face 0.56 cm from the axis, ending just above it before the
  // outer half of the counter at depth 0; and out through the side, far beyond every counter.
  auto scorer = depth_counter_scorer();
  auto sums = std::make_unique<ScoreSums>();
  scorer->flight(flight_between({1.5F, 0.0F, 0.5F}, {0.525F, 0.0F, -0.02F}, 40.0F, kScatter, true));
  scorer->flight(flight_between({25.0F, 0.0F, 12.0F}, {80.0F, 0.0F, 3.0F}, 40.0F, kScatter, true));
  scorer->end_history(*sums);
  EXPECT_EQ(counted(*sums, 1, kScatter, 80), 1.0);
  double everything = 0.0;
  for (int cell = 0; cell < kLayout.spectrum_cell_count(); ++cell)
    everything += sums->sum[static_cast<std::size_t>(cell)];
  EXPECT_EQ(everything, 2.0);  // the scatter count and its total
}

TEST(CountingScorer, EveryFlightAddsItsKermaAtItsOwnEnergy) {
  // Through counters 1 and 2 at 40 keV (a 39.8 keV flight would count in the same bin but
  // add less kerma): the fluence of one flight through a sphere of radius 0.5 cm,
  // 1 / (pi 0.25) cm^-2, times 40 keV x mu_en/rho of NIST's tables (air 0.06833 cm2/g, water
  // 0.06947 cm2/g), 1 keV/g = 1.602176634e-7 uGy.
  auto scorer = depth_counter_scorer();
  auto sums = std::make_unique<ScoreSums>();
  scorer->flight(flight_between({0.0F, 0.0F, -1.0F}, {0.0F, 0.0F, 3.0F}, 40.0F, kScatter));
  scorer->flight(flight_between({0.0F, 0.0F, -1.0F}, {0.0F, 0.0F, 0.2F}, 39.8F, kPrimary));
  scorer->end_history(*sums);
  const double per_flight = 1.602176634e-7 / (3.14159265358979 * 0.25);
  const double air = 40.0 * 0.06833 * per_flight;
  const double water = 40.0 * 0.06947 * per_flight;
  for (int counter = 1; counter <= 2; ++counter) {
    EXPECT_NEAR(kerma_of(*sums, counter, kKermaAir, kScatter), air, 1e-6 * air) << counter;
    EXPECT_NEAR(kerma_of(*sums, counter, kKermaPhantom, kScatter), water, 1e-6 * water) << counter;
  }
  const double primary = kerma_of(*sums, 1, kKermaAir, kPrimary);
  EXPECT_GT(primary, air * 1.005);  // lower energy, more kerma per photon here (about 0.9 %)
  EXPECT_NEAR(kerma_of(*sums, 1, kKermaAir, kTotal), primary + air, 1e-6 * air);
  EXPECT_EQ(kerma_of(*sums, 2, kKermaAir, kPrimary), 0.0);
  EXPECT_EQ(kerma_of(*sums, 3, kKermaAir, kTotal), 0.0);
  EXPECT_NEAR(sums->sum_squares[static_cast<std::size_t>(kLayout.kerma_cell(1, kKermaAir, kTotal))],
              (primary + air) * (primary + air), 1e-12);
}

}  // namespace
}  // namespace drevik
