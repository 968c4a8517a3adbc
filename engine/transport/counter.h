// A counter as the scorers use it: its sphere in the single precision of the flights' points,
// and what the scores need to know about it beforehand.
#pragma once

#include "transport/geometry.h"

namespace drevik {

struct Counter {
  Point centre;  // cm
  float radius_cm = 0.0F;
  double radius_squared_cm2 = 0.0;
  // The fluence one flight through it gives, relative to a flight through a sphere of the depth
  // counters' radius: (0.5 cm / radius)^2, exactly 1 for that radius.
  double flight_fluence_scale = 1.0;
  // Part of the sphere lies outside the phantom: a ray from inside may leave the phantom before
  // it reaches the sphere, or inside it.
  bool partly_outside_phantom = false;
  // The centre lies on the beam axis.
  bool on_axis = false;
};

}  // namespace drevik
