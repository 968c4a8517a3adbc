// The counters: imaginary spheres which do not interact with the photons. The six depth
// counters, 1 cm across on the beam axis, are counters 1..6; the counters a run adds
// (counter_set.h) follow them. A flight passes through a counter when its segment comes within
// the counter's radius of the centre; the incident column instead counts the source photons
// that enter the phantom within the depth counters' radius of the axis.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drevik_common.h"
#include "transport/counter.h"
#include "transport/counter_grid.h"
#include "transport/counter_set.h"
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

// The prepared counter of a sphere centred at (x, y, depth) cm.
Counter make_counter(double x_cm, double y_cm, double depth_cm, double radius_cm);

// Whether the closed segment from start to end (or, for a half-line, the ray from start
// through end) comes within the sphere's radius of its centre: the closest point, in double
// precision.
bool segment_meets_sphere(const Point& start, const Point& end, const Point& centre, double radius_squared_cm2,
                          bool half_line = false);

// The same for the depth counter centred on the axis at depth_cm.
bool segment_meets_counter(const Point& start, const Point& end, float depth_cm, bool half_line = false);

// Slack of the quick rejections of counters_met, far above any rounding of the exact test, so
// that they never drop a flight the exact test would count.
constexpr float kCounterRejectionMarginCm = 1.0e-3F;
constexpr float kCounterReachCm = kCounterRadiusCm + kCounterRejectionMarginCm;

// The depth counters a flight meets, as bits 1 << depth, for a flight that may pass near the axis.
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

// The depth counters a flight meets, as bits 1 << depth. Every depth counter lies on the axis, so a flight
// whose bounding box (opened toward where a half-line goes on) stays clear of the axis meets
// none: that test, which most flights fail, is inline and cheap.
inline std::uint32_t counters_met(const Point& start, const Point& end, bool half_line) {
  if (stays_clear_of_axis(start.x, end.x, half_line) || stays_clear_of_axis(start.y, end.y, half_line)) return 0U;
  return counters_met_near_axis(start, end, half_line);
}

// Every counter of a run, as the scorers use them: numbered 1..count(), the six depth counters
// first. Built once when the run is set up; read-only afterwards.
class CounterGeometry {
 public:
  // The six depth counters alone.
  CounterGeometry() : CounterGeometry(CounterList{}) {}
  // The six and the extra counters, in their order (counters 7, 8, ...). The list must have
  // passed counter_list_problem.
  explicit CounterGeometry(const CounterList& extra);

  [[nodiscard]] int count() const { return static_cast<int>(counters_.size()); }
  [[nodiscard]] int extra_count() const { return count() - kDepthCount; }
  // Counter 1..count().
  [[nodiscard]] const Counter& counter(int number) const { return counters_[static_cast<std::size_t>(number - 1)]; }
  // The extra counters as they were given.
  [[nodiscard]] const CounterList& extra() const { return extra_; }
  // The spatial index of the extra counters (empty without them).
  [[nodiscard]] const CounterGrid& grid() const { return grid_; }

 private:
  std::vector<Counter> counters_;
  CounterList extra_;
  CounterGrid grid_;
};

}  // namespace drevik
