// The Klein-Nishina cross-section of a free electron per unit cos(theta), up to a constant
// factor: r^2 (r + 1/r - sin^2 theta) with r = E'/E = 1 / (1 + alpha (1 - cos theta)),
// alpha = E / 511 keV (O. Klein and Y. Nishina, Z. Phys. 52 (1929) 853).
#pragma once

namespace drevik {

// The factor at the scattering angle given by s = sin(theta/2) (1 - cos theta = 2 s^2,
// sin^2 theta = 4 s^2 (1 - s^2)), for compton_ratio = alpha = E / 511 keV.
inline double klein_nishina_factor(double compton_ratio, double half_angle_sine) {
  const double s2 = half_angle_sine * half_angle_sine;
  const double inverse_ratio = 1.0 + 2.0 * compton_ratio * s2;  // E/E', with 1 - cos = 2 s^2
  const double ratio = 1.0 / inverse_ratio;
  const double sine_squared = 4.0 * s2 * (1.0 - s2);  // sin^2 theta
  return ratio * ratio * (ratio + inverse_ratio - sine_squared);
}

}  // namespace drevik
