// The six counter spheres on the beam axis, and the counting scorer: every flight that
// passes through a sphere counts once there, under its kind and the bin of its energy.
#pragma once

#include <cstdint>

#include "geometry.h"
#include "run_state.h"
#include "statistics.h"

namespace drevik {

// Counter depths in cm, depth index 1..6 (element 0 unused).
constexpr float kCounterDepthCm[kDepthCount + 1] = {0.0F,
                                                    static_cast<float>(common::kDepthsCm[0]),
                                                    static_cast<float>(common::kDepthsCm[1]),
                                                    static_cast<float>(common::kDepthsCm[2]),
                                                    static_cast<float>(common::kDepthsCm[3]),
                                                    static_cast<float>(common::kDepthsCm[4]),
                                                    static_cast<float>(common::kDepthsCm[5])};
constexpr float kCounterRadiusCm = 0.5F;
constexpr double kCounterRadiusSquaredCm2 = 0.25;

// The bin a photon of energy E is counted in: trunc(E / 0.5 keV - 0.001) + 1.
int tally_bin(float energy_kev);

// Whether the closed segment from start to end (or, for a half-line, the ray from start
// through end) comes within the counter radius of the centre (0, 0, depth_cm): the
// closest point, in double precision.
bool segment_meets_counter(const Point& start, const Point& end, float depth_cm, bool half_line = false);

// The depths whose spheres a flight meets, as bits 1 << depth.
std::uint32_t counters_met(const Point& start, const Point& end, bool half_line);

// Today's estimator: counts the flights that happen to pass through a sphere. A flight
// that ends outside the phantom travels on in a straight line, so it is tested as the
// half-line from its start; the phantom being convex, only the outer half of the
// depth-0 sphere can be met after leaving it.
class CountingScorer {
 public:
  // A source photon; near_axis when it enters within 0.5 cm of the axis.
  void source(int bin, bool near_axis) {
    if (near_axis) history_.add(incident_cell(bin), 1.0);
  }

  void flight(const Flight& flight) {
    const std::uint32_t met = counters_met(flight.start, flight.end, flight.leaves_phantom);
    if (met != 0U) count(met, flight.energy_kev, flight.kind);
  }

  // Counting takes nothing from the interaction points themselves.
  template <class Shares>
  void collision(const Point& /*at*/, const Direction& /*incoming*/, float /*energy_kev*/, const Shares& /*shares*/) {}

  void end_history(ScoreSums& sums) { history_.end_history(sums); }

 private:
  void count(std::uint32_t met, float energy_kev, int kind);

  HistoryScore history_;
};

}  // namespace drevik
