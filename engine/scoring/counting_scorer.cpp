/*
 * Scores the counting estimator. Each flight that crosses a counter adds one count under its kind
 * and one under the total, plus its air and phantom kerma, to the history's cells. Depth counters
 * come from a bit mask of the ones met. Extra counters come from the grid walk, with serial marks
 * so that each is tested once per flight.
 */
#include "scoring/counting_scorer.h"

namespace drevik {

CountingScorer::CountingScorer(const CounterKerma& kerma, const CounterGeometry& counters, const CellLayout& layout)
    : kerma_(kerma),
      counters_(counters),
      layout_(layout),
      history_(layout),
      tested_by_(static_cast<std::size_t>(counters.count() + 1), 0U) {}

void CountingScorer::add_flight(int counter, int kind, int bin, const KermaPair& kerma, double fluence_scale) {
  history_.add(layout_.counter_cell(counter, kind, bin), 1.0);
  history_.add(layout_.counter_cell(counter, kTotal, bin), 1.0);
  for (int material = 0; material < kKermaMaterialCount; ++material) {
    const double amount = kerma[static_cast<std::size_t>(material)] * fluence_scale;
    history_.add(layout_.kerma_cell(counter, material, kind), amount);
    history_.add(layout_.kerma_cell(counter, material, kTotal), amount);
  }
}

void CountingScorer::count(std::uint32_t met, float energy_kev, int kind) {
  const int bin = tally_bin(energy_kev);
  const KermaPair kerma = kerma_.per_flight_ugy(energy_kev);
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    // Bit d of met (d = 1..6) marks depth counter d and bit 0 is never read. For example, met =
    // 0b110 counts the flight at depths 1 and 2, each with fluence scale 1.
    if ((met & (1U << static_cast<unsigned>(depth))) != 0U) add_flight(depth, kind, bin, kerma, 1.0);
  }
}

void CountingScorer::count_extra(const Flight& flight) {
  // A new serial for every flight; on the rare wrap-around every mark is cleared first.
  if (++flight_serial_ == 0U) {
    // Once the 32-bit serial wraps to zero, old marks could equal new serials. All marks are
    // cleared and numbering restarts at 1.
    std::fill(tested_by_.begin(), tested_by_.end(), 0U);
    flight_serial_ = 1U;
  }
  int bin = 0;
  KermaPair kerma{};
  counters_.grid().walk(flight.start, flight.end, flight.leaves_phantom, [&](int number) {
    std::uint32_t& tested = tested_by_[static_cast<std::size_t>(number)];
    if (tested == flight_serial_) return;
    tested = flight_serial_;
    const Counter& counter = counters_.counter(number);
    if (!segment_meets_sphere(flight.start, flight.end, counter.centre, counter.radius_squared_cm2,
                              flight.leaves_phantom)) {
      return;
    }
    // The bin and kerma are looked up only when the first counter is actually met, then shared by
    // every further counter this flight meets.
    if (bin == 0) {
      bin = tally_bin(flight.energy_kev);
      kerma = kerma_.per_flight_ugy(flight.energy_kev);
    }
    add_flight(number, flight.kind, bin, kerma, counter.flight_fluence_scale);
  });
}

}  // namespace drevik
