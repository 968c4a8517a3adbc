// One flight of a photon, as the photon loop offers it to a scorer.
#pragma once

#include "foundation/energy_grid.h"
#include "physics/interaction_coefficients.h"
#include "transport/geometry.h"

namespace drevik {

struct Flight {
  Point start;
  Point end;  // the sampled end point; outside the phantom when leaves_phantom
  Direction direction;
  float energy_kev = 0.0F;
  InteractionShares shares;  // the phantom's coefficients at that energy
  int kind = kPrimary;
  bool leaves_phantom = false;
};

}  // namespace drevik
