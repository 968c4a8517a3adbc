// The six counters: imaginary spheres 1 cm across on the beam axis, which do not interact
// with the photons. A flight passes through a counter when its segment comes within the
// counter's radius of the centre; the incident column instead counts the source photons that
// enter the phantom within the same radius of the axis.
#pragma once

#include <cstdint>

#include "drevik_common.h"
#include "transport/geometry.h"

namespace drevik {

// Counter depths in cm, depth index 1..6 (element 0 unused).
constexpr int kDepthCount = common::kDepthCount;
constexpr float kCounterDepthCm[kDepthCount + 1] = {0.0F,
                                                    static_cast<float>(common::kDepthsCm[0]),
                                                    static_cast<float>(common::kDepthsCm[1]),
                                                    static_cast<float>(common::kDepthsCm[2]),
                                                    static_cast<float>(common::kDepthsCm[3]),
                                                    static_cast<float>(common::kDepthsCm[4]),
                                                    static_cast<float>(common::kDepthsCm[5])};
constexpr auto kCounterRadiusCm = static_cast<float>(common::kCounterRadiusCm);
constexpr double kCounterRadiusSquaredCm2 = common::kCounterRadiusCm * common::kCounterRadiusCm;
// Source photons entering this close to the axis make the incident column.
constexpr float kIncidentRadiusCm = kCounterRadiusCm;

// Every counter is centred on the entrance surface or lies wholly below it: the exact primary
// expectation (a disc integral) and the phantom-exit shortcuts of the expected-value scores
// cover no counter centred between the surface and one radius below it.
constexpr bool counter_depths_are_covered() {
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    const float depth_cm = kCounterDepthCm[depth];
    if (!(depth_cm == 0.0F || depth_cm >= kCounterRadiusCm)) return false;
    if (!(depth_cm + kCounterRadiusCm <= kPhantomThicknessCm)) return false;
  }
  return true;
}
static_assert(counter_depths_are_covered(), "a counter depth lies where the primary expectation does not hold");

// Whether the closed segment from start to end (or, for a half-line, the ray from start
// through end) comes within the counter radius of the centre (0, 0, depth_cm): the
// closest point, in double precision.
bool segment_meets_counter(const Point& start, const Point& end, float depth_cm, bool half_line = false);

// Slack of the quick rejections of counters_met, far above any rounding of the exact test, so
// that they never drop a flight the exact test would count.
constexpr float kCounterRejectionMarginCm = 1.0e-3F;
constexpr float kCounterReachCm = kCounterRadiusCm + kCounterRejectionMarginCm;

// The counters a flight meets, as bits 1 << depth, for a flight that may pass near the axis.
// The points by value: the photon loop's flight record then stays its own.
std::uint32_t counters_met_near_axis(Point start, Point end, bool half_line);

// Whether a flight's coordinate (x or y) stays beyond the counters' reach on one side of the
// axis, from start to end or, for a half-line, on beyond end.
inline bool stays_clear_of_axis(float start, float end, bool half_line) {
  if (half_line) {
    return (start > kCounterReachCm && end >= start) || (start < -kCounterReachCm && end <= start);
  }
  return (start > kCounterReachCm && end > kCounterReachCm) || (start < -kCounterReachCm && end < -kCounterReachCm);
}

// The counters a flight meets, as bits 1 << depth. Every counter lies on the axis, so a flight
// whose bounding box (opened toward where a half-line goes on) stays clear of the axis meets
// none: that test, which most flights fail, is inline and cheap.
inline std::uint32_t counters_met(const Point& start, const Point& end, bool half_line) {
  if (stays_clear_of_axis(start.x, end.x, half_line) || stays_clear_of_axis(start.y, end.y, half_line)) return 0U;
  return counters_met_near_axis(start, end, half_line);
}

}  // namespace drevik
