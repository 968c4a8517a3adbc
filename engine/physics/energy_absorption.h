// Mass energy-absorption coefficients mu_en/rho of dry air and of the phantom materials
// (liquid water, ICRU Report 44 soft tissue), and the kerma they turn a photon fluence into.
//
// At diagnostic energies the secondary electrons deposit their energy within a fraction of a
// millimetre, so the collision kerma K_col = Phi E (mu_en/rho)(E) of a photon fluence Phi of
// energy E equals the absorbed dose (charged-particle equilibrium; e.g. Attix, Introduction to
// Radiological Physics and Radiation Dosimetry (1986), ch. 2 and 4). For air, radiative losses
// are below 0.1 % up to 300 keV, so the collision kerma is the air kerma.
//
// The coefficients are interpolated log-log between the tabulated energies (Hubbell and
// Seltzer, NIST Standard Reference Database 126, recommend log-log interpolation); an
// energy listed twice is an absorption edge, below which the first value holds and from
// which on the second.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "foundation/energy_grid.h"

namespace drevik {

constexpr int kMaxEnergyAbsorptionRecords = 64;

// ln(b x 0.5 keV) of the bins' upper edges, b = 1..600 (element 0 unused).
extern const std::array<float, kEnergyBinCount + 1> kLogBinTopKev;

// The materials of the energy-absorption data file, in the file's order.
enum class AbsorbingMaterial : int { air = 0, water = 1, soft_tissue = 2 };
constexpr int kAbsorbingMaterialCount = 3;

// On the energies of one 0.5 keV bin b, ((b - 1) x 0.5, b x 0.5] keV, the log-log interpolation
// makes k(E) = E mu_en/rho(E) a power law, k = exp(log_top + slope (ln E - ln(b x 0.5))), as long
// as no tabulated energy lies inside the bin (which only happens below 4 keV): the scorers'
// quick form of the same values, in single precision (relative error below 1e-5).
struct KermaPowerLaw {
  float log_top = 0.0F;  // ln k at the bin's upper edge
  float slope = 0.0F;    // d ln k / d ln E; NaN where a tabulated energy lies inside the bin
};

// One material's coefficients, with what the interpolation needs.
struct EnergyAbsorptionTable {
  int record_count = 0;                                              // n, 2..64
  std::array<double, kMaxEnergyAbsorptionRecords + 1> energy_kev{};  // records 1..n
  std::array<double, kMaxEnergyAbsorptionRecords + 1> cm2_per_g{};   // mu_en/rho
  std::array<double, kMaxEnergyAbsorptionRecords + 1> log_energy{};  // their logarithms
  std::array<double, kMaxEnergyAbsorptionRecords + 1> log_cm2_per_g{};
  // record_above[b]: the first record k >= 2 whose energy exceeds b x 0.5 keV, b = 0..600.
  std::array<std::uint8_t, kEnergyBinCount + 1> record_above{};
  std::array<KermaPowerLaw, kEnergyBinCount + 1> kerma_law{};  // bins 1..600
};

struct EnergyAbsorptionData {
  std::array<EnergyAbsorptionTable, kAbsorbingMaterialCount> material{};

  [[nodiscard]] const EnergyAbsorptionTable& of(AbsorbingMaterial m) const {
    return material[static_cast<std::size_t>(m)];
  }
};

// Fills the logarithms and the index from energy_kev and cm2_per_g of records 1..record_count.
void prepare_energy_absorption_table(EnergyAbsorptionTable& table);

// mu_en/rho in cm2/g at energy E, log-log between the records around E (held at the first and
// last record's interval outside the table).
double mass_energy_absorption(const EnergyAbsorptionTable& table, double energy_kev);

// E x mu_en/rho(E) in keV cm2/g: the collision kerma of a fluence of one photon per cm2.
inline double kerma_per_fluence_kev_cm2_per_g(const EnergyAbsorptionTable& table, double energy_kev) {
  return energy_kev * mass_energy_absorption(table, energy_kev);
}

// The same from the bins' power laws (KermaPowerLaw), given ln E in single precision.
inline double kerma_per_fluence_quick(const EnergyAbsorptionTable& table, double energy_kev, float log_energy) {
  const double position = energy_kev * 2.0;  // bins of 0.5 keV
  const int bin = position >= kEnergyBinCount ? kEnergyBinCount
                  : position > 1.0            ? static_cast<int>(std::ceil(position))
                                              : 1;
  const KermaPowerLaw& law = table.kerma_law[static_cast<std::size_t>(bin)];
  if (std::isnan(law.slope)) return kerma_per_fluence_kev_cm2_per_g(table, energy_kev);
  return std::exp(law.log_top + law.slope * (log_energy - kLogBinTopKev[static_cast<std::size_t>(bin)]));
}

// 1 keV/g in microgray: 1.602176634e-16 J / 1e-3 kg = 1.602176634e-13 Gy (SI value of the
// electronvolt, exact since 2019).
constexpr double kMicrograyPerKevPerGram = 1.602176634e-7;

// The phantom material of a phantom code: water for 1, ICRU soft tissue for anything else
// (as material_file_name chooses the phantom's interaction data).
constexpr AbsorbingMaterial phantom_absorbing_material(int phantom_code) {
  return phantom_code == 1 ? AbsorbingMaterial::water : AbsorbingMaterial::soft_tissue;
}

}  // namespace drevik
