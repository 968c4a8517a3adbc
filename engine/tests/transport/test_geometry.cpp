// Rays in the phantom: where they leave the cylinder and where they cross a counter counter.
#include <gtest/gtest.h>

#include <cmath>

#include "transport/geometry.h"

namespace drevik {
namespace {

// The expected distances below assume unit directions.
Vector3 unit(double x, double y, double z) {
  const double n = std::sqrt(x * x + y * y + z * z);
  return {x / n, y / n, z / n};
}

// The cases imply a cylinder of radius 30 cm from z = 0 to 30: from (20, 0, 5) going -x the side
// is reached at x = -30 after 50 cm, and a chord at y = -10 leaves at x = sqrt(900 - 100).
TEST(PhantomExitDistance, LeavesThroughTheNearestFaceOrTheSide) {
  const struct {
    const char* what;
    Vector3 start;
    Vector3 direction;
    double distance;
  } cases[] = {
      {"down the axis to the back face", {0, 0, 10}, unit(0, 0, 1), 20.0},
      {"up to the entrance face", {0, 0, 10}, unit(0, 0, -1), 10.0},
      {"entry point on the surface, inward", {3, 4, 0}, unit(0, 0, 1), 30.0},
      {"sideways from the axis", {0, 0, 5}, unit(1, 0, 0), 30.0},
      {"sideways from off the axis, backward", {20, 0, 5}, unit(-1, 0, 0), 50.0},
      {"oblique, the face first", {0, 0, 29}, unit(1, 0, 1), std::sqrt(2.0)},
      {"oblique, the side first", {25, 0, 15}, unit(1, 0, 1), 5.0 * std::sqrt(2.0)},
      {"a chord of the side", {0, -10, 5}, unit(1, 0, 0), std::sqrt(800.0)},
  };
  for (const auto& c : cases) EXPECT_NEAR(phantom_exit_distance(c.start, c.direction), c.distance, 1e-12) << c.what;
}

// Entry and exit are distances along the ray, with entry 0 for a start inside: a sphere at depth
// 10 spans 9.5 to 10.5, so a start at 10.2 gives 0 and 0.3. An offset of 0.3 leaves a half chord
// of sqrt(0.25 - 0.09) = 0.4.
TEST(RaySphereChord, EntersAndLeavesWhereTheRayIsWithinTheRadius) {
  const struct {
    const char* what;
    Vector3 start;
    Vector3 direction;
    double depth;
    bool meets;
    double entry;
    double exit;
  } cases[] = {
      {"through the centre", {0, 0, 5}, unit(0, 0, 1), 10.0, true, 4.5, 5.5},
      {"off-centre chord", {0.3, 0, 5}, unit(0, 0, 1), 10.0, true, 4.6, 5.4},
      {"starting inside", {0, 0, 10.2}, unit(0, 0, 1), 10.0, true, 0.0, 0.3},
      {"counter behind the start", {0, 0, 12}, unit(0, 0, 1), 10.0, false, 0.0, 0.0},
      {"passing beside", {0.6, 0, 5}, unit(0, 0, 1), 10.0, false, 0.0, 0.0},
      {"grazing a far counter", {0, 0.5 - 1e-9, 0}, unit(1e-12, 0, 1), 20.0, true, 20.0 - 3.2e-5, 20.0 + 3.2e-5},
      {"across the surface counter, outward", {0.3, 0, 2}, unit(0, 0, -1), 0.0, true, 1.6, 2.4},
  };
  for (const auto& c : cases) {
    // Every case uses a sphere of radius 0.5 on the axis.
    const SphereChord chord = ray_sphere_chord(c.start, c.direction, {0.0, 0.0, c.depth}, 0.5);
    EXPECT_EQ(chord.meets, c.meets) << c.what;
    // Entry and exit are only checked when the ray meets the sphere.
    if (!c.meets) continue;
    EXPECT_NEAR(chord.entry_cm, c.entry, 1e-6) << c.what;
    EXPECT_NEAR(chord.exit_cm, c.exit, 1e-6) << c.what;
  }
}

}  // namespace
}  // namespace drevik
