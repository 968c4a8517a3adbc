// Sampling of incoherent (Compton) and coherent (Rayleigh) scattering events: the
// polar scattering angle and, for incoherent scattering, the new photon energy.
#pragma once

#include <string>

#include "foundation/constants.h"
#include "foundation/errors.h"
#include "physics/scattering_rows.h"

namespace drevik {

// The samplers compute in single precision with these values of the constants.
constexpr auto kSamplerElectronRestEnergyKev = static_cast<float>(kElectronRestEnergyKev);
constexpr auto kSamplerPlanckTimesLight = static_cast<float>(kPlanckTimesLightKevAngstrom);  // keV A

// Tries of a sampler's rejection loop before it gives up. The material loader refuses
// tables with which a sampler accepts less than 1 % of its tries at the run's energies, so
// a run never comes near it (the chance is below 0.99^1000000, about 1e-4365); the bound
// turns a table that was not checked into an error instead of a hang, and it changes no
// draw of a run that stays below it.
constexpr int kMaxSamplerTries = 1000000;

// Thrown by a sampler that has not accepted within kMaxSamplerTries tries. It does not
// know the data file: the caller that does names it (see reason()).
class SamplingStalled : public EngineError {
 public:
  SamplingStalled(const char* sampler, float energy_kev);
  // The text of the message without a file name.
  [[nodiscard]] const std::string& reason() const { return reason_; }
  [[nodiscard]] float energy_kev() const { return energy_kev_; }

 private:
  SamplingStalled(std::string reason, float energy_kev);
  std::string reason_;
  float energy_kev_;
};

struct ScatteringAngle {
  float cos_theta = 1.0F;
  float sin_theta = 0.0F;  // never negative: the angle lies in [0, pi]
};

// A cosine brought into [-1, 1] against rounding.
inline float clamp_cosine(float c) { return c > 1.0F ? 1.0F : (c < -1.0F ? -1.0F : c); }

struct IncoherentResult {
  float energy_kev = 0.0F;  // E' after the event
  ScatteringAngle angle;
};

// The share of Kahn's first branch, p = (lambda + 2) / (9 lambda + 2), lambda = 511 / E.
float kahn_branch_share(float energy_kev);

// The polar angle of a scattering cosine c: pi / 2 for c = 0, else the arctangent of
// sqrt(1 - c^2) / c, moved into [0, pi] for a negative c. c is clamped into [-1, 1].
float scattering_angle_from_cosine(float cosine);

// Klein-Nishina by Kahn's rejection method (H. Kahn, "Applications of Monte Carlo",
// RAND report RM-1237-AEC, 1956; see also J. H. Hubbell et al., J. Phys. Chem. Ref.
// Data 4 (1975) 471 for S(x)), then rejection by S(x) / S_max for the binding of the
// electrons (the incoherent scattering function approximation).
// Three draws per Kahn attempt, one more per binding test when x < 10 1/A. Throws
// SamplingStalled after kMaxSamplerTries attempts.
// Generator: the lagged-Fibonacci RandomGenerator or a PhiloxStream.
template <class Generator>
IncoherentResult sample_incoherent(float energy_kev, const FormFactorTable& form_factor, const ScatteringIndex& index,
                                   Generator& generator);

// Momentum transfer from the cumulative distribution of the squared atomic form factor,
// then rejection by the Thomson factor (1 + cos^2) / 2 (the form-factor approximation of
// Rayleigh scattering; the cumulative is tabulated in the material file). One draw per
// momentum transfer, one per (1 + cos^2) / 2 test. Throws SamplingStalled after
// kMaxSamplerTries momentum transfers.
template <class Generator>
ScatteringAngle sample_coherent(float energy_kev, const FormFactorTable& form_factor, const ScatteringIndex& index,
                                Generator& generator);

}  // namespace drevik
