/*
 * Fills the index that interaction_shares reads: the natural logs of each record's energy and
 * three coefficients for records 1..n, then, for every bin energy, the first record above it as a
 * starting guess for later searches.
 */
#include "physics/interaction_coefficients.h"

#include <cmath>

namespace drevik {

void prepare_interaction_index(const InteractionTable& table, InteractionIndex& index) {
  for (int k = 1; k <= table.record_count; ++k) {
    const InteractionRecord& record = table.records[k];
    index.log_energy[k] = std::log(record.energy_kev);
    index.log_coherent[k] = std::log(record.coherent);
    index.log_incoherent[k] = std::log(record.incoherent);
    index.log_photoelectric[k] = std::log(record.photoelectric);
  }
  // Bins 0..600 inclusive; a record number of at most 40 fits the uint8_t.
  for (int bin = 0; bin <= kEnergyBinCount; ++bin) {
    index.record_above[static_cast<std::size_t>(bin)] =
        static_cast<std::uint8_t>(record_above(table, static_cast<float>(bin_energy_kev(bin))));
  }
}

}  // namespace drevik
