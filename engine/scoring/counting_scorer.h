// The counting scorer: every flight that passes through a counter counts once there, under
// its kind and the bin of its energy; every source photon entering within the incident
// radius counts once in the incident column.
#pragma once

#include <cstdint>

#include "scoring/counter_kerma.h"
#include "scoring/statistics.h"
#include "transport/counter_geometry.h"
#include "transport/flight.h"

namespace drevik {

// A flight that ends outside the phantom travels on in a straight line, so it is tested as
// the half-line from its start; the phantom being convex, only the outer half of the counter
// at depth 0 can be met after leaving it.
class CountingScorer {
 public:
  explicit CountingScorer(const CounterKerma& kerma) : kerma_(kerma) {}

  // A source photon; near_axis when it enters within the incident radius of the axis.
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

  CounterKerma kerma_;
  HistoryScore history_;
};

}  // namespace drevik
