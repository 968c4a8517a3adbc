/*
 * Samples the outcome of one photon scattering event. Incoherent events use Kahn's two-branch
 * rejection, then a binding rejection against the incoherent scattering function. Coherent events
 * invert the tabulated cumulative of the squared form factor, then apply a Thomson rejection. Both
 * samplers read the same FormFactorTable, use the ScatteringIndex only to start row searches, and
 * count their attempts, so a table they cannot sample ends in SamplingStalled.
 */
#include "physics/scattering_samplers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/lagged_fibonacci.h"
#include "foundation/philox_streams.h"

namespace drevik {

namespace {

// S(x) by linear interpolation in the incoherent scattering function, 0 <= x < 10 1/A.
float incoherent_function_at(const FormFactorTable& table, const ScatteringIndex& index, float x) {
  const int k = first_row_above(table.momentum_transfer, x, momentum_row_guess(index.momentum_row, x));
  return interpolate_between_rows(table.momentum_transfer, table.incoherent_function, k, x);
}

// snprintf cuts the message at 199 characters, and the returned std::string is built from the
// buffer before the buffer goes out of scope.
std::string stalled_reason(const char* sampler, float energy_kev) {
  char text[200];
  std::snprintf(text, sizeof text,
                "the %s sampler accepted none of %d tries at %.7g keV (expected scattering rows it can sample at "
                "this energy)",
                sampler, kMaxSamplerTries, static_cast<double>(energy_kev));
  return text;
}

}  // namespace

SamplingStalled::SamplingStalled(const char* sampler, float energy_kev)
    : SamplingStalled(stalled_reason(sampler, energy_kev), energy_kev) {}

SamplingStalled::SamplingStalled(std::string reason, float energy_kev)
    : EngineError("the scattering rows", 0, reason), reason_(std::move(reason)), energy_kev_(energy_kev) {}

// At 511 keV lambda is 1 and the share is 3 / 11, about 0.27. The share tends to 1 as the energy
// grows and to 1 / 9 as it falls.
float kahn_branch_share(float energy_kev) {
  const float lambda = kSamplerElectronRestEnergyKev / energy_kev;
  return (lambda + 2.0F) / (9.0F * lambda + 2.0F);
}

// Testing for zero first avoids the division. For c = 0.5 the arctangent of sqrt(0.75) / 0.5 gives
// pi / 3; for c = -0.5 it gives -pi / 3, which is raised to 2 pi / 3.
float scattering_angle_from_cosine(float cosine) {
  if (cosine == 0.0F) return kPi * 0.5F;
  const float c = clamp_cosine(cosine);
  const float angle = std::atan(std::sqrt(1.0F - c * c) / c);
  // Test the cosine, not the arctangent: at c = -1 the arctangent is -0 and the angle is pi.
  return c < 0.0F ? angle + kPi : angle;
}

template <class Generator>
IncoherentResult sample_incoherent(float energy_kev, const FormFactorTable& form_factor, const ScatteringIndex& index,
                                   Generator& generator) {
  const float lambda = kSamplerElectronRestEnergyKev / energy_kev;  // wavelength in Compton units
  const float branch_share = kahn_branch_share(energy_kev);
  float angle = 0.0F;
  for (int tries = 0;; ++tries) {
    if (tries == kMaxSamplerTries) throw SamplingStalled("incoherent scattering", energy_kev);
    const float r1 = draw_uniform(generator);
    const float r2 = draw_uniform(generator);
    const float r3 = draw_uniform(generator);
    // xi: ratio of the scattered to the incident wavelength, 1 <= xi <= 1 + 2 / lambda.
    float xi = 0.0F;
    bool accepted = false;
    // With probability 1 - branch_share, xi = (lambda + 2) / (lambda + 2(1 - r2)), running from 1
    // at r2 = 0 to 1 + 2 / lambda at r2 = 1. Otherwise xi is uniform over the same range. Each
    // branch keeps xi by its own test against r3.
    if (r1 > branch_share) {
      xi = (lambda + 2.0F) / (lambda + 2.0F * (1.0F - r2));
      const float a = lambda - lambda * xi + 1.0F;
      accepted = 0.5F * (a * a + 1.0F / xi) > r3;
    } else {
      xi = 1.0F + (2.0F / lambda) * r2;
      accepted = 4.0F * (1.0F / xi - 1.0F / (xi * xi)) > r3;
    }
    if (!accepted) continue;
    // Compton relation: the wavelength grows by 1 - cos(theta) in Compton units.
    const float cosine = 1.0F - (xi - 1.0F) * (kSamplerElectronRestEnergyKev / energy_kev);
    angle = scattering_angle_from_cosine(cosine);
    // Binding correction by the incoherent scattering function at x = sin(theta/2) / wavelength.
    const float x = std::sin(angle * 0.5F) * energy_kev / kSamplerPlanckTimesLight;
    // At or beyond the table's range the event is kept without the binding test or its draw.
    if (!(x < kBindingLimitPerAngstrom)) break;
    const float s = incoherent_function_at(form_factor, index, x);
    if (s / form_factor.incoherent_function_max >= draw_uniform(generator)) break;
  }
  IncoherentResult result;
  result.angle.cos_theta = std::cos(angle);
  result.angle.sin_theta = std::sin(angle);
  // Compton energy from the final cosine: at 511 keV and 90 degrees, E' = 511 / 2 = 255.5 keV.
  result.energy_kev =
      energy_kev / (1.0F + (energy_kev / kSamplerElectronRestEnergyKev) * (1.0F - result.angle.cos_theta));
  return result;
}

template <class Generator>
ScatteringAngle sample_coherent(float energy_kev, const FormFactorTable& form_factor, const ScatteringIndex& index,
                                Generator& generator) {
  const auto& xs = form_factor.momentum_transfer;
  const auto& cumulative = form_factor.coherent_cumulative;
  float cosine = 1.0F;
  for (int tries = 0;; ++tries) {
    if (tries == kMaxSamplerTries) throw SamplingStalled("coherent scattering", energy_kev);
    // Inverse of the cumulative distribution, linear between rows.
    const float y = draw_uniform(generator) * form_factor.coherent_cumulative_total;
    // y x scale lies in 0..1024: the loader keeps C_max within 1e-6..1e6, so the scale is finite.
    const int bucket = static_cast<int>(y * index.cumulative_index_scale);
    const int guess = index.cumulative_row[static_cast<std::size_t>(std::clamp(bucket, 0, kCumulativeIndexCount - 1))];
    const int k = first_row_above(cumulative, y, guess);
    // Requires cumulative[k] > cumulative[k - 1]; x runs from xs[k - 1] to xs[k] as y moves
    // between the two cumulative values.
    const float x = (xs[k] - xs[k - 1]) * (y - cumulative[k - 1]) / (cumulative[k] - cumulative[k - 1]) + xs[k - 1];
    // A transfer larger than this energy allows, where sin(theta / 2) > 1, is drawn again and
    // counts as a try.
    const float half_angle_sine = x * kSamplerPlanckTimesLight / energy_kev;  // sin(theta/2)
    if (half_angle_sine > 1.0F) continue;
    cosine = 1.0F - 2.0F * (half_angle_sine * half_angle_sine);
    // Thomson factor (1 + cos^2) / 2 by rejection.
    if (2.0F * draw_uniform(generator) > 1.0F + cosine * cosine) continue;
    break;
  }
  ScatteringAngle angle;
  angle.cos_theta = clamp_cosine(cosine);
  angle.sin_theta = std::sqrt(1.0F - angle.cos_theta * angle.cos_theta);
  return angle;
}

// Only these two generator types are instantiated here; a call with any other type would not link.
template IncoherentResult sample_incoherent(float, const FormFactorTable&, const ScatteringIndex&, RandomGenerator&);
template IncoherentResult sample_incoherent(float, const FormFactorTable&, const ScatteringIndex&, PhiloxStream&);
template ScatteringAngle sample_coherent(float, const FormFactorTable&, const ScatteringIndex&, RandomGenerator&);
template ScatteringAngle sample_coherent(float, const FormFactorTable&, const ScatteringIndex&, PhiloxStream&);

}  // namespace drevik
