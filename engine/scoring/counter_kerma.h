// The kerma a photon flight adds at a counter. The fluence a flight gives a small sphere is
// one over the sphere's cross-section, 1 / (pi r^2) (ICRU Report 85: the number of particles
// incident on a small sphere over its cross-sectional area), so a flight of energy E adds
// E (mu_en/rho)(E) / (pi r^2): air kerma with the air's coefficient, and with the phantom
// material's its collision kerma, which at these energies is the absorbed dose (see
// physics/energy_absorption.h). Every flight scores at its own energy.
#pragma once

#include <array>
#include <cmath>
#include <numbers>

#include "physics/energy_absorption.h"
#include "scoring/score_cells.h"

namespace drevik {

// The cross-section of a counter in cm2.
constexpr double kCounterCrossSectionCm2 = std::numbers::pi * kCounterRadiusSquaredCm2;
// Microgray per flight for E mu_en/rho of 1 keV cm2/g.
constexpr double kMicrograyPerFlightPerKevCm2PerG = kMicrograyPerKevPerGram / kCounterCrossSectionCm2;

// Kerma per flight in microgray, [kKermaAir] and [kKermaPhantom].
using KermaPair = std::array<double, kKermaMaterialCount>;

class CounterKerma {
 public:
  // The air's and the phantom material's coefficients of the data (phantom code 1 water,
  // else ICRU soft tissue); the data must outlive this.
  CounterKerma(const EnergyAbsorptionData& data, int phantom_code)
      : air_(&data.of(AbsorbingMaterial::air)), phantom_(&data.of(phantom_absorbing_material(phantom_code))) {}

  [[nodiscard]] const EnergyAbsorptionTable& air() const { return *air_; }
  [[nodiscard]] const EnergyAbsorptionTable& phantom() const { return *phantom_; }

  // The kerma of one flight of energy E through a counter (the bins' power laws: the
  // log-log interpolation's values to single precision).
  [[nodiscard]] KermaPair per_flight_ugy(double energy_kev) const {
    return per_flight_ugy(energy_kev, std::log(static_cast<float>(energy_kev)));
  }
  // The same given ln E in single precision.
  [[nodiscard]] KermaPair per_flight_ugy(double energy_kev, float log_energy) const {
    return {kerma_per_fluence_quick(*air_, energy_kev, log_energy) * kMicrograyPerFlightPerKevCm2PerG,
            kerma_per_fluence_quick(*phantom_, energy_kev, log_energy) * kMicrograyPerFlightPerKevCm2PerG};
  }

 private:
  const EnergyAbsorptionTable* air_;
  const EnergyAbsorptionTable* phantom_;
};

}  // namespace drevik
