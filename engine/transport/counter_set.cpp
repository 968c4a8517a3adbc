/*
 * Checks user counters and builds the regular shortcut sets. counter_problem applies its checks in
 * a fixed order and returns the first message. counter_list_problem checks the count limit, then
 * each counter in turn and the uniqueness of names, stopping at the first problem. counters_along
 * sizes a shortcut set before it is built and caps the count at kMaxExtraCounters + 1, so a
 * too-small step yields a list that the list check refuses.
 */
#include "transport/counter_set.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "foundation/fixed_format.h"
#include "transport/geometry.h"

namespace drevik {

namespace {

// Positions of the shortcuts are multiples of the step rounded to this, so that 3 x 0.1 is
// written and placed as 0.3.
constexpr double kShortcutPositionResolutionCm = 1e-6;

double rounded_position(double value) {
  // For example, 3 x 0.1 computes to 0.30000000000000004, which rounds to 0.3 at this resolution.
  return std::round(value / kShortcutPositionResolutionCm) * kShortcutPositionResolutionCm;
}

}  // namespace

std::string counter_problem(const CounterSphere& counter) {
  if (counter.name.empty()) return "expected a counter name, found an empty one";
  if (counter.name.size() > kMaxCounterNameBytes) {
    return "expected a counter name of at most " + std::to_string(kMaxCounterNameBytes) + " bytes, found " +
           std::to_string(counter.name.size());
  }
  for (const char c : counter.name) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes below 0x20 and 0x7F are refused. Bytes above 0x7F pass.
    if (byte < 0x20U || byte == 0x7FU || c == ',' || c == '"') {
      return "expected a counter name without commas, double quotes or control characters";
    }
  }
  // Finiteness comes before the range checks, because a NaN fails every comparison and would slip
  // through them.
  if (!std::isfinite(counter.x_cm) || !std::isfinite(counter.y_cm) || !std::isfinite(counter.depth_cm) ||
      !std::isfinite(counter.radius_cm)) {
    return "expected finite numbers for the position and the radius";
  }
  if (counter.depth_cm < 0.0 || counter.depth_cm > kPhantomThicknessCm) {
    return "expected depth_cm from 0 (the entrance surface) to " + shortest_decimal(kPhantomThicknessCm) + ", found " +
           shortest_decimal(counter.depth_cm);
  }
  // Only the centre must lie inside; the sphere itself may reach beyond the side.
  if (std::hypot(counter.x_cm, counter.y_cm) > kPhantomRadiusCm) {
    return "expected the centre within " + shortest_decimal(kPhantomRadiusCm) +
           " cm of the beam axis (inside the phantom), found " +
           shortest_decimal(std::hypot(counter.x_cm, counter.y_cm)) + " cm";
  }
  // Zero and negative radii are refused.
  if (!(counter.radius_cm > 0.0) || counter.radius_cm > kMaxCounterRadiusCm) {
    return "expected radius_cm above 0 and at most " + shortest_decimal(kMaxCounterRadiusCm) + ", found " +
           shortest_decimal(counter.radius_cm);
  }
  return "";
}

std::string counter_list_problem(const CounterList& counters) {
  if (counters.size() > kMaxExtraCounters) {
    return "expected at most " + std::to_string(kMaxExtraCounters) + " counters, found " +
           std::to_string(counters.size());
  }
  std::unordered_set<std::string> names;
  for (const CounterSphere& counter : counters) {
    const std::string problem = counter_problem(counter);
    // The name is cut to the byte limit, so an overlong name does not swamp its own message.
    if (!problem.empty()) return "counter \"" + counter.name.substr(0, kMaxCounterNameBytes) + "\": " + problem;
    if (!names.insert(counter.name).second)
      return "expected unique counter names, found \"" + counter.name + "\" twice";
  }
  return "";
}

std::size_t counters_along(double length_cm, double step_cm) {
  // A zero, negative, NaN or infinite step gives no counters.
  if (!(step_cm > 0.0) || !std::isfinite(step_cm)) return 0;
  // The last multiple of the step not beyond the length, with room for the rounding of i x step.
  const double steps = std::floor(length_cm / step_cm + 1e-9);
  // The cap also keeps the cast in range. For example, a step of 0.001 over 10 cm gives
  // kMaxExtraCounters + 1.
  return steps >= static_cast<double>(kMaxExtraCounters) ? kMaxExtraCounters + 1 : static_cast<std::size_t>(steps) + 1;
}

CounterList depth_dose_counters(double step_cm) {
  CounterList counters;
  const std::size_t count = counters_along(kPhantomThicknessCm, step_cm);
  for (std::size_t i = 0; i < count; ++i) {
    CounterSphere counter;
    // min keeps the rounded last position from passing the back face.
    counter.depth_cm = std::min(rounded_position(static_cast<double>(i) * step_cm), double{kPhantomThicknessCm});
    // The name is made from the rounded depth, so it shows the position as placed.
    counter.name = "z" + shortest_decimal(counter.depth_cm);
    counters.push_back(counter);
  }
  return counters;
}

CounterList profile_counters(double depth_cm, double step_cm) {
  CounterList counters;
  const std::size_t count = counters_along(kPhantomRadiusCm, step_cm);
  for (std::size_t i = 0; i < count; ++i) {
    CounterSphere counter;
    counter.depth_cm = depth_cm;
    // The counters lie along +x only; y stays 0 and the radius keeps its default.
    counter.x_cm = std::min(rounded_position(static_cast<double>(i) * step_cm), double{kPhantomRadiusCm});
    counter.name = "z" + shortest_decimal(depth_cm) + "_x" + shortest_decimal(counter.x_cm);
    counters.push_back(counter);
  }
  return counters;
}

}  // namespace drevik
