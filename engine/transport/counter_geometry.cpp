#include "transport/counter_geometry.h"

#include <algorithm>

namespace drevik {

namespace {

constexpr float kReachCm = kCounterReachCm;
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

std::uint32_t counters_met_near_axis(const Point& start, const Point& end, bool half_line) {
  float x_low = std::min(start.x, end.x);
  float x_high = std::max(start.x, end.x);
  float y_low = std::min(start.y, end.y);
  float y_high = std::max(start.y, end.y);
  float z_low = std::min(start.z, end.z) - kReachCm;
  float z_high = std::max(start.z, end.z) + kReachCm;
  if (half_line) {
    // The ray goes on beyond its end: widen the box in the directions it moves.
    if (end.x > start.x) x_high = kUnboundedCm;
    if (end.x < start.x) x_low = -kUnboundedCm;
    if (end.y > start.y) y_high = kUnboundedCm;
    if (end.y < start.y) y_low = -kUnboundedCm;
    if (end.z > start.z) z_high = kUnboundedCm;
    if (end.z < start.z) z_low = -kUnboundedCm;
  }
  // Every counter lies on the axis: a flight whose box stays clear of the axis meets none.
  if (x_low > kReachCm || x_high < -kReachCm) return 0U;
  if (y_low > kReachCm || y_high < -kReachCm) return 0U;
  std::uint32_t met = 0U;
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    const float depth_cm = kCounterDepthCm[depth];
    if (depth_cm < z_low || depth_cm > z_high) continue;
    if (segment_meets_counter(start, end, depth_cm, half_line)) met |= 1U << static_cast<unsigned>(depth);
  }
  return met;
}

}  // namespace drevik
