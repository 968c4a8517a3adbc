// The fixed geometry of the simulation and the points, directions and flights in it.
// Lengths in cm: origin at the centre of the phantom's entrance surface, z along the
// beam axis into the phantom, point source on the axis at z = -70 cm.
#pragma once

#include "run_state.h"

namespace drevik {

constexpr float kSourceToSurfaceCm = 70.0F;
constexpr float kPhantomRadiusCm = 30.0F;
constexpr float kPhantomThicknessCm = 30.0F;
constexpr float kIncidentRadiusCm = 0.5F;  // source photons entering this close to the axis are counted

struct Point {
  float x = 0.0F;
  float y = 0.0F;
  float z = 0.0F;
};

// A flight direction: polar angle from +z, azimuth from +x towards +y.
struct Direction {
  float cos_theta = 1.0F;
  float sin_theta = 0.0F;
  float cos_phi = 1.0F;
  float sin_phi = 0.0F;
};

// One flight of a photon, as the transport offers it to a scorer.
struct Flight {
  Point start;
  Point end;  // the sampled end point; outside the phantom when leaves_phantom
  Direction direction;
  float energy_kev = 0.0F;
  float total_per_cm = 0.0F;  // the phantom's attenuation coefficient at that energy
  int kind = kPrimary;
  bool leaves_phantom = false;
};

// A cosine brought into [-1, 1] against rounding.
inline float clamp_cosine(float c) { return c > 1.0F ? 1.0F : (c < -1.0F ? -1.0F : c); }

}  // namespace drevik
