#include "physics/interaction_coefficients.h"

#include <algorithm>
#include <cmath>

#include "foundation/table_search.h"

namespace drevik {

int record_above(const InteractionTable& table, float energy_kev, int guess) {
  return first_index_above([&table](int k) { return table.records[k].energy_kev; }, energy_kev, guess,
                           table.record_count);
}

InteractionShares interaction_shares(const InteractionTable& table, const InteractionIndex& index, float energy_kev) {
  const int bin = static_cast<int>(energy_kev / kBinWidthKev);
  const int k = record_above(table, energy_kev,
                             index.record_above[static_cast<std::size_t>(std::clamp(bin, 0, kEnergyBinCount))]);
  const float log_energy_low = index.log_energy[k - 1];
  const float t = (std::log(energy_kev) - log_energy_low) / (index.log_energy[k] - log_energy_low);
  auto log_log = [t, k](const std::array<float, kMaxInteractionRecords + 1>& logs) {
    const float log_low = logs[k - 1];
    return std::exp(log_low + (logs[k] - log_low) * t);
  };
  const float coherent = log_log(index.log_coherent);
  const float incoherent = log_log(index.log_incoherent);
  const float photoelectric = log_log(index.log_photoelectric);
  InteractionShares shares;
  shares.total_per_cm = photoelectric + incoherent + coherent;
  shares.photoelectric_share = photoelectric / shares.total_per_cm;
  shares.absorbing_or_coherent_share = (photoelectric + coherent) / shares.total_per_cm;
  return shares;
}

void prepare_interaction_index(const InteractionTable& table, InteractionIndex& index) {
  for (int k = 1; k <= table.record_count; ++k) {
    const InteractionRecord& record = table.records[k];
    index.log_energy[k] = std::log(record.energy_kev);
    index.log_coherent[k] = std::log(record.coherent);
    index.log_incoherent[k] = std::log(record.incoherent);
    index.log_photoelectric[k] = std::log(record.photoelectric);
  }
  for (int bin = 0; bin <= kEnergyBinCount; ++bin) {
    index.record_above[static_cast<std::size_t>(bin)] =
        static_cast<std::uint8_t>(record_above(table, static_cast<float>(bin_energy_kev(bin))));
  }
}

}  // namespace drevik
