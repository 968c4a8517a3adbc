#include "transport/counter_geometry.h"

#include <algorithm>

namespace drevik {

namespace {

// Beyond every counter: the far side of a box that a half-line opens.
constexpr float kUnboundedCm = 3.0e38F;

}  // namespace

bool segment_meets_counter(const Point& start, const Point& end, float depth_cm, bool half_line) {
  const double x0 = start.x;
  const double y0 = start.y;
  const double z0 = static_cast<double>(start.z) - static_cast<double>(depth_cm);
  const double dx = static_cast<double>(end.x) - x0;
  const double dy = static_cast<double>(end.y) - y0;
  const double dz = static_cast<double>(end.z) - static_cast<double>(depth_cm) - z0;
  const double length_squared = dx * dx + dy * dy + dz * dz;
  // Parameter of the point of the line nearest the centre, clamped to the segment or ray.
  double t = 0.0;
  if (length_squared > 0.0) {
    t = std::max(-(x0 * dx + y0 * dy + z0 * dz) / length_squared, 0.0);
    if (!half_line) t = std::min(t, 1.0);
  }
  const double cx = x0 + t * dx;
  const double cy = y0 + t * dy;
  const double cz = z0 + t * dz;
  return cx * cx + cy * cy + cz * cz <= kCounterRadiusSquaredCm2;
}

std::uint32_t counters_met_near_axis(Point start, Point end, bool half_line) {
  // The flight's depths, with the counters' reach; a half-line goes on beyond its end.
  float z_low = std::min(start.z, end.z) - kCounterReachCm;
  float z_high = std::max(start.z, end.z) + kCounterReachCm;
  if (half_line) {
    if (end.z > start.z) z_high = kUnboundedCm;
    if (end.z < start.z) z_low = -kUnboundedCm;
  }
  std::uint32_t met = 0U;
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    const float depth_cm = kCounterDepthCm[depth];
    if (depth_cm < z_low || depth_cm > z_high) continue;
    if (segment_meets_counter(start, end, depth_cm, half_line)) met |= 1U << static_cast<unsigned>(depth);
  }
  return met;
}

}  // namespace drevik
