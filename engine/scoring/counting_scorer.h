// The counting scorer: every flight that passes through a counter counts once there, under
// its kind and the bin of its energy; every source photon entering within the incident
// radius counts once in the incident column.
#pragma once

#include <cstdint>
#include <vector>

#include "scoring/counter_kerma.h"
#include "scoring/statistics.h"
#include "transport/counter_geometry.h"
#include "transport/flight.h"

namespace drevik {

// A flight that ends outside the phantom travels on in a straight line, so it is tested as
// the half-line from its start; the phantom being convex, only the parts of counters outside
// the phantom (the outer half of the counter at depth 0, say) can be met after leaving it.
// The six depth counters are tested directly; extra counters only where the flight walks
// through cells of their grid.
class CountingScorer {
 public:
  // The kerma coefficients, the counters and the layout must outlive the scorer.
  CountingScorer(const CounterKerma& kerma, const CounterGeometry& counters, const CellLayout& layout);

  // A source photon; near_axis when it enters within the incident radius of the axis.
  void source(int bin, bool near_axis) {
    if (near_axis) history_.add(CellLayout::incident_cell(bin), 1.0);
  }

  void flight(const Flight& flight) {
    const std::uint32_t met = counters_met(flight.start, flight.end, flight.leaves_phantom);
    if (met != 0U) count(met, flight.energy_kev, flight.kind);
    if (!counters_.grid().empty()) count_extra(flight);
  }

  // Counting takes nothing from the interaction points themselves.
  template <class Shares>
  void collision(const Point& /*at*/, const Direction& /*incoming*/, float /*energy_kev*/, const Shares& /*shares*/) {}

  void end_history(ScoreSums& sums) { history_.end_history(sums); }

 private:
  void count(std::uint32_t met, float energy_kev, int kind);
  void count_extra(const Flight& flight);
  // One flight through the counter, with the kerma of a flight through a depth counter.
  void add_flight(int counter, int kind, int bin, const KermaPair& kerma, double fluence_scale);

  CounterKerma kerma_;
  const CounterGeometry& counters_;
  CellLayout layout_;
  HistoryScore history_;
  // The last flight that tested each extra counter (by number), so that a counter listed in
  // several cells of one walk is tested once.
  std::vector<std::uint32_t> tested_by_;
  std::uint32_t flight_serial_ = 0;
};

}  // namespace drevik
