/*
 * Completes a set-up: transport lookup tables from the material, the bin count from the tube
 * voltage, then each bin's history count and their sum.
 */
#include "transport/run_setup.h"

#include "physics/incident_spectrum.h"

namespace drevik {

void complete_run_setup(RunSetup& setup) {
  prepare_transport_tables(setup.material, setup.transport_tables);
  setup.bin_count = bin_count_for_voltage(setup.conditions.tube_voltage_kv);
  setup.bin_histories = beam_bin_histories(setup.incident_spectrum, setup.bin_count, setup.derived.field_photon_count);
  setup.total_histories = 0;
  for (const std::int64_t histories : setup.bin_histories) setup.total_histories += histories;
}

BinHistories beam_bin_histories(const BinArray& shares, int bin_count, float field_photon_count) {
  BinHistories histories{};
  for (int bin = 1; bin <= bin_count; ++bin) {
    const std::int64_t count = bin_history_count(shares[static_cast<std::size_t>(bin)], field_photon_count);
    // A negative count is stored as 0; bin 0 and bins above bin_count keep the zero from
    // histories{}.
    histories[static_cast<std::size_t>(bin)] = count > 0 ? count : 0;
  }
  return histories;
}

}  // namespace drevik
