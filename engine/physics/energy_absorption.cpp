#include "physics/energy_absorption.h"

#include <algorithm>
#include <cmath>

#include "foundation/table_search.h"

namespace drevik {

namespace {

// The first record k >= 2 whose energy exceeds E (the last record when none does).
int absorption_record_above(const EnergyAbsorptionTable& table, double energy_kev, int guess) {
  return first_index_above([&table](int k) { return table.energy_kev[static_cast<std::size_t>(k)]; }, energy_kev,
                           guess, table.record_count);
}

}  // namespace

void prepare_energy_absorption_table(EnergyAbsorptionTable& table) {
  for (int k = 1; k <= table.record_count; ++k) {
    const auto i = static_cast<std::size_t>(k);
    table.log_energy[i] = std::log(table.energy_kev[i]);
    table.log_cm2_per_g[i] = std::log(table.cm2_per_g[i]);
  }
  for (int bin = 0; bin <= kEnergyBinCount; ++bin) {
    table.record_above[static_cast<std::size_t>(bin)] =
        static_cast<std::uint8_t>(absorption_record_above(table, bin_energy_kev(bin), 2));
  }
}

double mass_energy_absorption(const EnergyAbsorptionTable& table, double energy_kev) {
  const int bin = std::clamp(static_cast<int>(energy_kev / kBinWidthKev), 0, kEnergyBinCount);
  const int k = absorption_record_above(table, energy_kev, table.record_above[static_cast<std::size_t>(bin)]);
  const auto high = static_cast<std::size_t>(k);
  const auto low = high - 1;
  const double log_energy = std::log(std::clamp(energy_kev, table.energy_kev[1],
                                                table.energy_kev[static_cast<std::size_t>(table.record_count)]));
  const double t = (log_energy - table.log_energy[low]) / (table.log_energy[high] - table.log_energy[low]);
  return std::exp(table.log_cm2_per_g[low] + t * (table.log_cm2_per_g[high] - table.log_cm2_per_g[low]));
}

}  // namespace drevik
