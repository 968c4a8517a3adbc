// The counters: which flights meet a counter.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "transport/counter_geometry.h"
#include "foundation/lagged_fibonacci.h"

namespace drevik {
namespace {

TEST(SegmentMeetsCounter, CountsExactlyTheSegmentsThatComeWithinTheRadius) {
  const struct {
    const char* what;
    Point start;
    Point end;
    float depth_cm;
    bool meets;
  } cases[] = {
      // Its line passes the counter, and it crosses z = 10 at x = 3, far from the counter.
      {"line meets, segment does not", {2.0F, 0.12F, 10.1F}, {4.0F, 0.14F, 9.9F}, 10.0F, false},
      // A chord cutting a cap within one octant: its middle (0.3, 0.3, 10.2) is inside.
      {"octant chord", {0.1F, 0.5F, 10.15F}, {0.5F, 0.1F, 10.25F}, 10.0F, true},
      {"along the axis", {0.0F, 0.0F, 1.0F}, {0.0F, 0.0F, 3.0F}, 2.0F, true},
      {"in a plane z = const", {-3.0F, 0.2F, 5.0F}, {3.0F, 0.2F, 5.0F}, 5.0F, true},
      {"tangent at exactly the radius", {0.5F, -1.0F, 10.0F}, {0.5F, 1.0F, 10.0F}, 10.0F, true},
      {"ends on the surface", {0.0F, 0.0F, 8.0F}, {0.0F, 0.0F, 9.5F}, 10.0F, true},
      {"ends just short", {0.0F, 0.0F, 8.0F}, {0.0F, 0.0F, 9.49F}, 10.0F, false},
      {"starts inside, leaves", {0.1F, 0.1F, 15.1F}, {7.0F, -3.0F, 25.0F}, 15.0F, true},
      {"wholly inside", {0.1F, 0.0F, 20.0F}, {0.1F, 0.1F, 20.1F}, 20.0F, true},
      {"zero length inside", {0.1F, 0.1F, 2.0F}, {0.1F, 0.1F, 2.0F}, 2.0F, true},
      {"long chord far from its ends", {-100.0F, 0.3F, 10.0F}, {100.0F, 0.3F, 10.0F}, 10.0F, true},
      {"passes beside", {-100.0F, 0.51F, 10.0F}, {100.0F, 0.51F, 10.0F}, 10.0F, false},
      // The outer half of the counter at depth 0, by a photon leaving through the entrance face.
      {"leaves through the entrance", {0.3F, 0.0F, 2.0F}, {0.3F, 0.0F, -1.0F}, 0.0F, true},
  };
  for (const auto& c : cases) EXPECT_EQ(segment_meets_counter(c.start, c.end, c.depth_cm), c.meets) << c.what;
}

// A flight whose sampled end lies outside the phantom travels on in a straight line.
TEST(CountersMet, AFlightLeavingThePhantomIsTestedAsAHalfLine) {
  const struct {
    const char* what;
    Point start;
    Point end;
    std::uint32_t met;  // bits 1 << depth
  } cases[] = {
      // Out through the entrance face 0.56 cm from the axis, ending just above it before the
      // outer half of the counter at depth 0: its straight line passes 0.27 cm from the centre.
      {"through the surface towards the 0 cm counter", {1.5F, 0.0F, 0.5F}, {0.525F, 0.0F, -0.02F}, 1U << 1U},
      // Out through the side: it cannot come back to the axis.
      {"through the side", {0.2F, 0.0F, 10.3F}, {31.0F, 0.0F, 10.0F}, 1U << 4U},
      {"through the side, ending far beyond", {25.0F, 0.0F, 12.0F}, {80.0F, 0.0F, 3.0F}, 0U},
      // Out through the back face: no counter lies beyond it.
      {"through the back face", {0.0F, 0.3F, 19.0F}, {0.0F, 0.3F, 31.0F}, 1U << 6U},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(counters_met(c.start, c.end, true), c.met) << c.what;
  }
  // The first case as a segment alone misses the counter: only the half-line finds it.
  EXPECT_EQ(counters_met(cases[0].start, cases[0].end, false), 0U);
}

TEST(CountersMet, QuickRejectionsNeverDropAFlightTheExactTestCounts) {
  RandomGenerator generator;
  seed_generator(generator);
  auto coordinate = [&](float half_width, float centre) {
    return (draw_uniform(generator) - 0.5F) * 2.0F * half_width + centre;
  };
  double expected[kDepthCount + 1] = {};
  double found[kDepthCount + 1] = {};
  for (int i = 0; i < 200000; ++i) {
    // Segments around the counters, some long, some short, many grazing.
    const float reach = i % 3 == 0 ? 0.7F : 3.0F;
    const Point start{coordinate(reach, 0.0F), coordinate(reach, 0.0F), coordinate(12.0F, 10.0F)};
    const Point end{coordinate(reach, 0.0F), coordinate(reach, 0.0F), start.z + coordinate(1.5F, 0.0F)};
    const bool half_line = i % 5 == 0;
    const std::uint32_t met = counters_met(start, end, half_line);
    for (int depth = 1; depth <= kDepthCount; ++depth) {
      if (segment_meets_counter(start, end, kCounterDepthCm[depth], half_line)) expected[depth] += 1.0;
      if ((met & (1U << static_cast<unsigned>(depth))) != 0U) found[depth] += 1.0;
    }
  }
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    EXPECT_GT(expected[depth], 1000.0);
    EXPECT_EQ(found[depth], expected[depth]) << depth;
  }
}

}  // namespace
}  // namespace drevik
