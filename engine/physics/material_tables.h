// The data tables of a run, as loaded from the data files: the attenuation of the tube's
// target and filter metals, and the phantom material's interaction coefficients and
// scattering rows. Fixed-size records; nothing in them is allocated.
#pragma once

#include <array>

#include "foundation/energy_grid.h"

namespace drevik {

constexpr int kMaxInteractionRecords = 40;
constexpr int kFormFactorRows = 45;

// Linear attenuation coefficients (1/cm) of the target and filter metals per bin.
struct AttenuationTable {
  BinArray tungsten_mu{};
  BinArray aluminium_mu{};
  BinArray copper_mu{};
};

// One tabulated energy of the phantom material; coefficients are linear (1/cm).
struct InteractionRecord {
  float coherent = 0.0F;
  float incoherent = 0.0F;
  float photoelectric = 0.0F;
  float energy_kev = 0.0F;
};

struct InteractionTable {
  int record_count = 0;                                                 // n, 2..40
  std::array<InteractionRecord, kMaxInteractionRecords + 1> records{};  // records 1..n
};

// Scattering rows of the phantom material, rows 1..45 in ascending momentum transfer.
struct FormFactorTable {
  std::array<float, kFormFactorRows + 1> momentum_transfer{};    // x = sin(theta/2)/lambda, 1/A
  std::array<float, kFormFactorRows + 1> coherent_cumulative{};  // cumulative coherent distribution
  std::array<float, kFormFactorRows + 1> incoherent_function{};  // S(x)
  float coherent_cumulative_total = 0.0F;                        // row 45 of the cumulative
  float incoherent_function_max = 0.0F;                          // row 45 of S(x)
};

struct MaterialTables {
  InteractionTable interaction;
  FormFactorTable form_factor;
};

}  // namespace drevik
