#include "transport/run_setup.h"

#include "physics/incident_spectrum.h"

namespace drevik {

void complete_run_setup(RunSetup& setup) {
  prepare_transport_tables(setup.material, setup.transport_tables);
  setup.bin_count = bin_count_for_voltage(setup.conditions.tube_voltage_kv);
  setup.bin_histories.fill(0);
  setup.total_histories = 0;
  for (int bin = 1; bin <= setup.bin_count; ++bin) {
    const std::int64_t histories = bin_history_count(setup.incident_spectrum[bin], setup.derived.field_photon_count);
    setup.bin_histories[static_cast<std::size_t>(bin)] = histories > 0 ? histories : 0;
    setup.total_histories += setup.bin_histories[static_cast<std::size_t>(bin)];
  }
}

}  // namespace drevik
