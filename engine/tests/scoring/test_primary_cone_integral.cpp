// The primary expectation of a counter anywhere, against the exact integrals of counters on
// the axis, a brute-force sampling of the first flights with the counters' own test, and an
// independent midpoint rule over the entry points of the field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

#include "scoring/primary_cone_integral.h"
#include "scoring/primary_expectation.h"
#include "transport/counter_geometry.h"
#include "transport/geometry.h"

namespace drevik {
namespace {

struct Shares {
  double reaching = 0.0;
  double colliding = 0.0;
};

Shares cone_shares(const Counter& counter, double field_diameter, double mu) {
  std::vector<double> reaching(1);
  std::vector<double> colliding(1);
  primary_cone_integral(counter, field_diameter, std::vector<double>{mu}, reaching, colliding);
  return {reaching[0], colliding[0]};
}

bool outside_phantom(const Point& p) {
  return p.z <= 0.0F || p.z >= kPhantomThicknessCm || std::hypot(p.x, p.y) >= kPhantomRadiusCm;
}

// The entry points that can matter: a disc about the sphere's shadow (its centre seen from the
// source, on the surface), wide enough for the shadow and the sphere's section by the surface.
struct SamplingDisc {
  double x = 0.0;
  double y = 0.0;
  double radius = 0.0;
};
SamplingDisc sampling_disc(const Counter& counter) {
  const double scale = kSourceToSurfaceCm / (kSourceToSurfaceCm + counter.centre.z);
  return {counter.centre.x * scale, counter.centre.y * scale, 1.3 * counter.radius_cm + 0.1};
}

// Rays from the source through entry points uniform on the sampling disc; those in the field
// fly a free path, and the counters' test (the half-line beyond the phantom) decides.
struct SampledShares {
  Shares shares;
  Shares errors;
};
SampledShares sampled_shares(const Counter& counter, double field_diameter, double mu, int rays) {
  std::mt19937_64 engine(7);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const SamplingDisc disc = sampling_disc(counter);
  const double field_radius = 0.5 * field_diameter;
  const double area_share = (disc.radius * disc.radius) / (field_radius * field_radius);
  double reached = 0.0;
  double collided = 0.0;
  for (int i = 0; i < rays; ++i) {
    const double r = disc.radius * std::sqrt(uniform(engine));
    const double a = 2.0 * std::numbers::pi * uniform(engine);
    const double x = disc.x + r * std::cos(a);
    const double y = disc.y + r * std::sin(a);
    const double path = -std::log(1.0 - uniform(engine)) / mu;
    if (std::hypot(x, y) > field_radius) continue;
    const double length = std::sqrt(x * x + y * y + kSourceToSurfaceCm * kSourceToSurfaceCm);
    const Point start{static_cast<float>(x), static_cast<float>(y), 0.0F};
    const Point end{static_cast<float>(x + path * x / length), static_cast<float>(y + path * y / length),
                    static_cast<float>(path * kSourceToSurfaceCm / length)};
    const bool leaves = outside_phantom(end);
    if (segment_meets_sphere(start, end, counter.centre, counter.radius_squared_cm2, leaves)) reached += 1.0;
    const double dx = end.x - counter.centre.x;
    const double dy = end.y - counter.centre.y;
    const double dz = end.z - counter.centre.z;
    if (!leaves && dx * dx + dy * dy + dz * dz <= counter.radius_squared_cm2) collided += 1.0;
  }
  SampledShares sampled;
  auto share = [&](double hits, double& value, double& error) {
    const double p = hits / rays;
    value = p * area_share;
    error = std::sqrt(p * (1.0 - p) / rays) * area_share;
  };
  share(reached, sampled.shares.reaching, sampled.errors.reaching);
  share(collided, sampled.shares.colliding, sampled.errors.colliding);
  return sampled;
}

// The midpoint rule on a square grid of entry points over the sampling disc: each ray's chord
// of the sphere and its exit from the phantom, worked out along the ray.
Shares midpoint_shares(const Counter& counter, double field_diameter, double mu) {
  constexpr int kSteps = 1000;
  const SamplingDisc disc = sampling_disc(counter);
  const double field_radius = 0.5 * field_diameter;
  const double step = 2.0 * disc.radius / kSteps;
  const Vector3 centre = to_vector(counter.centre);
  Shares shares;
  for (int i = 0; i < kSteps; ++i) {
    for (int j = 0; j < kSteps; ++j) {
      const double x = disc.x - disc.radius + (i + 0.5) * step;
      const double y = disc.y - disc.radius + (j + 0.5) * step;
      if (std::hypot(x, y) > field_radius) continue;
      const Vector3 entry{x, y, 0.0};
      const Vector3 direction = (1.0 / std::sqrt(x * x + y * y + kSourceToSurfaceCm * kSourceToSurfaceCm)) *
                                Vector3{x, y, kSourceToSurfaceCm};
      const SphereChord chord = ray_sphere_chord(entry, direction, centre, counter.radius_cm);
      if (!chord.meets) continue;
      const double exit = phantom_exit_distance(entry, direction);
      shares.reaching += std::exp(-mu * std::min(chord.entry_cm, exit));
      const double last = std::min(chord.exit_cm, exit);
      if (last > chord.entry_cm) shares.colliding += std::exp(-mu * chord.entry_cm) - std::exp(-mu * last);
    }
  }
  const double cell_share = step * step / (std::numbers::pi * field_radius * field_radius);
  shares.reaching *= cell_share;
  shares.colliding *= cell_share;
  return shares;
}

TEST(PrimaryConeIntegral, AgreesWithTheIntegralsOfCountersOnTheAxis) {
  const struct {
    double depth;
    double radius;
    double field;
    double mu;
  } cases[] = {{10.0, 0.5, 10.0, 0.2}, {2.0, 0.5, 10.0, 0.6}, {20.0, 0.5, 0.8, 0.25}, {5.0, 1.2, 30.0, 1.5},
               {0.0, 0.5, 10.0, 0.3},  {0.0, 2.0, 3.0, 0.3},  {7.0, 3.0, 4.0, 0.2}};
  for (const auto& c : cases) {
    const Counter counter = make_counter(0.0, 0.0, c.depth, c.radius);
    ASSERT_TRUE(on_axis_integral_holds(counter));
    const Shares cone = cone_shares(counter, c.field, c.mu);
    // The counter's radius is single precision, as the flights' points.
    const double reaching = expected_primary_fraction(c.mu, c.field, c.depth, counter.radius_cm);
    const double colliding = expected_primary_in_counter_fraction(c.mu, c.field, c.depth, counter.radius_cm);
    EXPECT_NEAR(cone.reaching / reaching, 1.0, 1e-8) << c.depth << " cm, radius " << c.radius;
    EXPECT_NEAR(cone.colliding / colliding, 1.0, 1e-8) << c.depth << " cm, radius " << c.radius;
  }
}

TEST(PrimaryConeIntegral, AgreesWithSampledFirstFlightsAndAMidpointRuleAnywhere) {
  const struct {
    const char* what;
    Counter counter;
    double field;
    double mu;
  } cases[] = {
      {"off the axis in the field", make_counter(3.0, 0.0, 10.0, 0.5), 10.0, 0.2},
      {"across the field's edge", make_counter(0.0, -5.6, 10.0, 0.5), 10.0, 0.2},
      {"centred on the surface, off the axis", make_counter(3.0, 2.0, 0.0, 0.5), 10.0, 0.4},
      {"less than its radius below the surface", make_counter(0.0, 0.0, 0.3, 0.5), 10.0, 0.5},
      {"off the axis, cut by the surface", make_counter(2.0, 1.0, 0.2, 0.8), 10.0, 0.5},
      {"centred on the back face", make_counter(0.0, 0.0, 30.0, 1.0), 10.0, 0.1},
      {"out through the side", make_counter(29.8, 0.0, 8.0, 0.6), 60.0, 0.15},
      {"large, off the axis", make_counter(-4.0, 3.0, 12.0, 4.0), 20.0, 0.3},
  };
  for (const auto& c : cases) {
    const Shares cone = cone_shares(c.counter, c.field, c.mu);
    const Shares midpoint = midpoint_shares(c.counter, c.field, c.mu);
    const SampledShares sampled = sampled_shares(c.counter, c.field, c.mu, 1000000);
    std::printf(
        "%s: reaching %.6e (midpoint %.6e, sampled %.6e +- %.1e), colliding %.6e (midpoint %.6e, sampled "
        "%.6e +- %.1e)\n",
        c.what, cone.reaching, midpoint.reaching, sampled.shares.reaching, sampled.errors.reaching, cone.colliding,
        midpoint.colliding, sampled.shares.colliding, sampled.errors.colliding);
    EXPECT_NEAR(cone.reaching, midpoint.reaching, 1e-3 * cone.reaching + 1e-9) << c.what;
    EXPECT_NEAR(cone.colliding, midpoint.colliding, 1e-3 * cone.colliding + 1e-9) << c.what;
    EXPECT_NEAR(cone.reaching, sampled.shares.reaching, 4.0 * sampled.errors.reaching + 1e-12) << c.what;
    EXPECT_NEAR(cone.colliding, sampled.shares.colliding, 4.0 * sampled.errors.colliding + 1e-12) << c.what;
  }
  // Outside the field's shadow altogether: no primary reaches it.
  const Shares far = cone_shares(make_counter(0.0, 20.0, 10.0, 0.5), 10.0, 0.2);
  EXPECT_EQ(far.reaching, 0.0);
  EXPECT_EQ(far.colliding, 0.0);
}

TEST(PrimaryConeIntegral, MirroredCountersHaveTheSameShares) {
  // The set-up is the same about every plane through the axis.
  const std::vector<double> mu = {0.05, 0.2, 1.0, 5.0};
  std::vector<double> a(mu.size());
  std::vector<double> b(mu.size());
  std::vector<double> colliding(mu.size());
  primary_cone_integral(make_counter(3.0, 0.0, 10.0, 0.5), 10.0, mu, a, colliding);
  primary_cone_integral(make_counter(0.0, 3.0, 10.0, 0.5), 10.0, mu, b, colliding);
  for (std::size_t k = 0; k < mu.size(); ++k) EXPECT_NEAR(a[k] / b[k], 1.0, 1e-7) << mu[k];
}

}  // namespace
}  // namespace drevik
