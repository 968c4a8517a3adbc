#include "transport/photon_loop.h"

#include <cmath>

namespace drevik {

Direction rotate_direction(const Direction& flight, float cos_scatter, float sin_scatter, float cos_psi,
                           float sin_psi) {
  Direction turned;
  const float cos_theta = sin_scatter * cos_psi * flight.sin_theta + cos_scatter * flight.cos_theta;
  turned.cos_theta = clamp_cosine(cos_theta);
  turned.sin_theta = std::sqrt(1.0F - turned.cos_theta * turned.cos_theta);
  if (turned.sin_theta == 0.0F) {
    turned.cos_phi = 1.0F;
    turned.sin_phi = 0.0F;
    return turned;
  }
  // Spherical triangle: Delta is the change of azimuth about the z axis.
  const float sin_delta = sin_scatter * sin_psi / turned.sin_theta;
  float cos_phi = 0.0F;
  float sin_phi = 0.0F;
  if (flight.sin_theta == 0.0F) {
    sin_phi = sin_psi;
    cos_phi = -cos_psi;
  } else {
    const float cos_delta = (cos_scatter - turned.cos_theta * flight.cos_theta) / (turned.sin_theta * flight.sin_theta);
    sin_phi = flight.cos_phi * sin_delta + cos_delta * flight.sin_phi;
    cos_phi = flight.cos_phi * cos_delta - sin_delta * flight.sin_phi;
  }
  // Where sin(theta) is small the formulas above are badly conditioned: bring the
  // azimuth back onto the unit circle.
  const float norm = std::sqrt(cos_phi * cos_phi + sin_phi * sin_phi);
  if (norm > 0.0F && std::isfinite(norm)) {
    turned.cos_phi = cos_phi / norm;
    turned.sin_phi = sin_phi / norm;
  } else {
    turned.cos_phi = 1.0F;
    turned.sin_phi = 0.0F;
  }
  return turned;
}

}  // namespace drevik
