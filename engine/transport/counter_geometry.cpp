/*
 * Prepares counters and tests flights against them. make_counter rounds a sphere's centre and
 * radius to single precision, then derives the squared radius, the fluence scale and the two flags
 * from those rounded values. The segment tests work in double precision from the point of the line
 * nearest the centre. counters_met_near_axis skips depth counters outside the flight's depth
 * window before the exact test. The CounterGeometry constructor puts the depth counters first and
 * indexes only the extra ones in a grid whose numbers continue after them.
 */
#include "transport/counter_geometry.h"

#include <algorithm>
#include <cmath>

namespace drevik {

namespace {

// Beyond every counter: the far side of a box that a half-line opens.
constexpr float kUnboundedCm = 3.0e38F;

}  // namespace

Counter make_counter(double x_cm, double y_cm, double depth_cm, double radius_cm) {
  Counter counter;
  counter.centre = {static_cast<float>(x_cm), static_cast<float>(y_cm), static_cast<float>(depth_cm)};
  counter.radius_cm = static_cast<float>(radius_cm);
  // The radius is read back from the float, so the squared radius matches the sphere the flights
  // are tested against.
  const double radius = counter.radius_cm;
  counter.radius_squared_cm2 = radius * radius;
  // This is relative to the depth counters' squared radius: a sphere twice their radius gets a
  // quarter.
  counter.flight_fluence_scale = kCounterRadiusSquaredCm2 / counter.radius_squared_cm2;
  const double depth = counter.centre.z;
  const double off_axis = std::hypot(static_cast<double>(counter.centre.x), static_cast<double>(counter.centre.y));
  // The sphere crosses the entrance plane, the back face or the phantom's side.
  counter.partly_outside_phantom =
      depth < radius || depth + radius > kPhantomThicknessCm || off_axis + radius > kPhantomRadiusCm;
  // This is an exact comparison, so only a centre that rounds to zero in both x and y is on the
  // axis.
  counter.on_axis = counter.centre.x == 0.0F && counter.centre.y == 0.0F;
  return counter;
}

bool segment_meets_sphere(const Point& start, const Point& end, const Point& centre, double radius_squared_cm2,
                          bool half_line) {
  const double x0 = static_cast<double>(start.x) - static_cast<double>(centre.x);
  const double y0 = static_cast<double>(start.y) - static_cast<double>(centre.y);
  const double z0 = static_cast<double>(start.z) - static_cast<double>(centre.z);
  const double dx = static_cast<double>(end.x) - static_cast<double>(centre.x) - x0;
  const double dy = static_cast<double>(end.y) - static_cast<double>(centre.y) - y0;
  const double dz = static_cast<double>(end.z) - static_cast<double>(centre.z) - z0;
  const double length_squared = dx * dx + dy * dy + dz * dz;
  // Parameter of the point of the line nearest the centre, clamped to the segment or ray.
  double t = 0.0;
  if (length_squared > 0.0) {
    // Relative to the centre, start (-2, 0, 0) and end (2, 0, 0) give t = 8 / 16 = 0.5, which is
    // the centre itself. A zero-length segment keeps t = 0 and tests its start point alone.
    t = std::max(-(x0 * dx + y0 * dy + z0 * dz) / length_squared, 0.0);
    if (!half_line) t = std::min(t, 1.0);
  }
  const double cx = x0 + t * dx;
  const double cy = y0 + t * dy;
  const double cz = z0 + t * dz;
  // The test is inclusive, so a flight that only touches the sphere counts.
  return cx * cx + cy * cy + cz * cz <= radius_squared_cm2;
}

bool segment_meets_counter(const Point& start, const Point& end, float depth_cm, bool half_line) {
  return segment_meets_sphere(start, end, {0.0F, 0.0F, depth_cm}, kCounterRadiusSquaredCm2, half_line);
}

std::uint32_t counters_met_near_axis(Point start, Point end, bool half_line) {
  // The flight's depths, with the counters' reach; a half-line goes on beyond its end.
  float z_low = std::min(start.z, end.z) - kCounterReachCm;
  float z_high = std::max(start.z, end.z) + kCounterReachCm;
  if (half_line) {
    // A half-line going deeper has no upper depth bound, and one going shallower has no lower
    // bound. A flat one keeps its window.
    if (end.z > start.z) z_high = kUnboundedCm;
    if (end.z < start.z) z_low = -kUnboundedCm;
  }
  std::uint32_t met = 0U;
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    const float depth_cm = kCounterDepthCm[depth];
    if (depth_cm < z_low || depth_cm > z_high) continue;
    // Bits are numbered by depth index, so bit 0 is never set.
    if (segment_meets_counter(start, end, depth_cm, half_line)) met |= 1U << static_cast<unsigned>(depth);
  }
  return met;
}

CounterGeometry::CounterGeometry(const CounterList& extra) : extra_(extra) {
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    counters_.push_back(make_counter(0.0, 0.0, kCounterDepthCm[depth], kCounterRadiusCm));
  }
  // The extra counters are gathered on their own, so the grid indexes only them, numbered from
  // kDepthCount + 1 to match their places in counters_.
  std::vector<Counter> extra_counters;
  for (const CounterSphere& sphere : extra) {
    extra_counters.push_back(make_counter(sphere.x_cm, sphere.y_cm, sphere.depth_cm, sphere.radius_cm));
  }
  counters_.insert(counters_.end(), extra_counters.begin(), extra_counters.end());
  grid_ = CounterGrid(extra_counters, kDepthCount + 1);
}

}  // namespace drevik
