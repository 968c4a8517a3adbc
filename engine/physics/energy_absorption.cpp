/*
 * Interpolates mass energy-absorption coefficients log-log between tabulated records, with quick
 * per-bin power laws for the scorers. The bins' log upper edges are built once at static
 * initialisation. prepare_energy_absorption_table must run after energy_kev and cm2_per_g are
 * filled and before any lookup. Inside it, the logarithms and record_above are filled first,
 * because the power-law step calls mass_energy_absorption, which reads both of them.
 */
#include "physics/energy_absorption.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/table_search.h"

namespace drevik {

namespace {

// The first record k >= 2 whose energy exceeds E (the last record when none does).
int absorption_record_above(const EnergyAbsorptionTable& table, double energy_kev, int guess) {
  // The guess comes from record_above and only speeds up the search. The result stays in
  // 2..record_count, so record k - 1 always exists.
  return first_index_above([&table](int k) { return table.energy_kev[static_cast<std::size_t>(k)]; }, energy_kev, guess,
                           table.record_count);
}

}  // namespace

const std::array<float, kEnergyBinCount + 1> kLogBinTopKev = [] {
  std::array<float, kEnergyBinCount + 1> logs{};
  for (int bin = 1; bin <= kEnergyBinCount; ++bin)
    logs[static_cast<std::size_t>(bin)] = std::log(static_cast<float>(bin_energy_kev(bin)));
  return logs;
}();

void prepare_energy_absorption_table(EnergyAbsorptionTable& table) {
  for (int k = 1; k <= table.record_count; ++k) {
    const auto i = static_cast<std::size_t>(k);
    table.log_energy[i] = std::log(table.energy_kev[i]);
    table.log_cm2_per_g[i] = std::log(table.cm2_per_g[i]);
  }
  for (int bin = 0; bin <= kEnergyBinCount; ++bin) {
    // record_count is at most 64, so the index fits in a byte.
    table.record_above[static_cast<std::size_t>(bin)] =
        static_cast<std::uint8_t>(absorption_record_above(table, bin_energy_kev(bin), 2));
  }
  const auto last = static_cast<std::size_t>(table.record_count);
  for (int bin = 1; bin <= kEnergyBinCount; ++bin) {
    const double low = bin_energy_kev(bin - 1);
    const double top = bin_energy_kev(bin);
    KermaPowerLaw& law = table.kerma_law[static_cast<std::size_t>(bin)];
    // A bin that reaches past either end of the table, or holds a record strictly inside it, gets
    // a NaN slope. kerma_per_fluence_quick then falls back to the exact interpolation.
    bool record_inside = top > table.energy_kev[last] || low < table.energy_kev[1];
    for (std::size_t k = 1; k <= last; ++k)
      record_inside = record_inside || (table.energy_kev[k] > low && table.energy_kev[k] < top);
    if (record_inside) {
      law.slope = std::numeric_limits<float>::quiet_NaN();
      continue;
    }
    // The records around the bin's middle, whose interpolation holds on the whole bin.
    const auto high = static_cast<std::size_t>(absorption_record_above(table, 0.5 * (low + top), 2));
    // Since k = E mu, d ln k / d ln E = 1 + d ln mu / d ln E. For example, mu proportional to E^-3
    // gives a slope of -2.
    law.slope = static_cast<float>(1.0 + (table.log_cm2_per_g[high] - table.log_cm2_per_g[high - 1]) /
                                             (table.log_energy[high] - table.log_energy[high - 1]));
    law.log_top = static_cast<float>(std::log(kerma_per_fluence_kev_cm2_per_g(table, top)));
  }
}

double mass_energy_absorption(const EnergyAbsorptionTable& table, double energy_kev) {
  // The bin is only a start for the search. For example, 37.3 keV gives 74; negative or huge
  // energies are clamped to 0..600.
  const int bin = std::clamp(static_cast<int>(energy_kev / kBinWidthKev), 0, kEnergyBinCount);
  const int k = absorption_record_above(table, energy_kev, table.record_above[static_cast<std::size_t>(bin)]);
  const auto high = static_cast<std::size_t>(k);
  const auto low = high - 1;
  // Outside the table the end values hold.
  const double log_energy = std::clamp(std::log(energy_kev), table.log_energy[1],
                                       table.log_energy[static_cast<std::size_t>(table.record_count)]);
  const double t = (log_energy - table.log_energy[low]) / (table.log_energy[high] - table.log_energy[low]);
  return std::exp(table.log_cm2_per_g[low] + t * (table.log_cm2_per_g[high] - table.log_cm2_per_g[low]));
}

}  // namespace drevik
