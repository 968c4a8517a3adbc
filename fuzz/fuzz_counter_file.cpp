// The counter-file reader, and the grid of what it accepts: a flight's walk through the grid
// must come upon every counter the flight meets.
#include <cmath>
#include <unordered_set>

#include "foundation/errors.h"
#include "fuzz_support.h"
#include "io/counter_file.h"
#include "transport/counter_geometry.h"

namespace {

// A few flights through the phantom, from its corners to the counters' centres and beyond.
void walk_flights(const drevik::CounterGeometry& geometry) {
  const drevik::Point corners[] = {{-30.0F, -30.0F, 0.0F}, {30.0F, 0.0F, 30.0F}, {0.0F, 0.0F, -1.0F}};
  for (int number = drevik::kDepthCount + 1; number <= geometry.count(); number += 7) {
    const drevik::Counter& target = geometry.counter(number);
    for (const drevik::Point& start : corners) {
      for (const bool half_line : {false, true}) {
        std::unordered_set<int> found;
        geometry.grid().walk(start, target.centre, half_line, [&found](int n) { found.insert(n); });
        for (int other = drevik::kDepthCount + 1; other <= geometry.count(); ++other) {
          const drevik::Counter& counter = geometry.counter(other);
          if (drevik::segment_meets_sphere(start, target.centre, counter.centre, counter.radius_squared_cm2,
                                           half_line)) {
            fuzz::require(found.count(other) == 1, "a counter met but not on the walk");
          }
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::bytes(data, size);
  try {
    const drevik::CounterList counters = drevik::parse_counter_text(text, "counters.csv");
    // Accepted: at least one counter, each one a run can score, names unique.
    fuzz::require(!counters.empty() && counters.size() <= drevik::kMaxExtraCounters, "a count out of range");
    fuzz::require(drevik::counter_list_problem(counters).empty(), "a counter set the run refuses");
    if (counters.size() <= 100) walk_flights(drevik::CounterGeometry(counters));
  } catch (const drevik::InputError& error) {
    fuzz::require(!fuzz::has_control_byte(error.what()), "a control byte in an error message");
    fuzz::require(error.line() >= 0, "a line number");
  }
  return 0;
}
