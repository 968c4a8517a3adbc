// Counters placed by the user, besides the six on the beam axis: imaginary spheres anywhere in
// the phantom or centred on its entrance surface, each scoring the photon flights through it
// as the six do. A counter set is a plain list that a caller builds by hand, from a counter
// file (io/counter_file.h) or with the shortcuts below; the run set-up checks it and prepares
// its geometry (counter_geometry.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "drevik_common.h"

namespace drevik {

// One counter: a name for the files and the viewer, its centre in cm (x and y across the
// beam, depth below the entrance surface along the beam axis) and its radius.
struct CounterSphere {
  std::string name;
  double x_cm = 0.0;
  double y_cm = 0.0;
  double depth_cm = 0.0;
  double radius_cm = common::kCounterRadiusCm;
};
using CounterList = std::vector<CounterSphere>;

// The most counters a run adds to the six: every counter keeps a spectrum of each kind over the
// run's energy bins, so memory and merging grow with their number.
constexpr std::size_t kMaxExtraCounters = 2000;
// The largest radius: a counter stands for the fluence at a point, and a sphere 10 cm across is
// about as large as that can be.
constexpr double kMaxCounterRadiusCm = 5.0;
// The longest name, in bytes.
constexpr std::size_t kMaxCounterNameBytes = 64;

// What is wrong with a counter, or empty: a name that is empty, too long or holds a comma, a
// double quote or a control byte; a value that is not finite; a centre outside the phantom
// (depth from 0, the entrance surface, to the phantom's thickness; distance from the axis up to
// its radius); a radius not above 0 or above kMaxCounterRadiusCm.
std::string counter_problem(const CounterSphere& counter);

// What is wrong with a set of counters as a whole, or empty: more than kMaxExtraCounters, or a
// name given twice (names compared as written). Also the first counter_problem found, with the
// counter's name.
std::string counter_list_problem(const CounterList& counters);

// Counters on the beam axis every step_cm from the entrance surface to the phantom's back face
// (the last one at the largest multiple of the step not beyond it), named "z<depth>". step_cm
// must be positive and finite.
CounterList depth_dose_counters(double step_cm);

// Counters along +x at depth_cm, every step_cm from the axis to the phantom's side (the last one
// at the largest multiple of the step not beyond it), named "z<depth>_x<x>".
CounterList profile_counters(double depth_cm, double step_cm);

// The number of counters depth_dose_counters or profile_counters give for a step over a length,
// without making them (so that a tiny step is refused before any list is built).
std::size_t counters_along(double length_cm, double step_cm);

}  // namespace drevik
