/*
 * Builds a run's read-only set-up in a fixed order: prepare_run copies the conditions, derives the
 * filter thicknesses and field photon count, loads the attenuation table and builds the incident
 * spectrum from both, then loads the phantom's material tables. It ends in complete_run_setup,
 * which needs the material tables and the spectrum to fill the transport lookup tables and the
 * histories of each source bin.
 */
#include "run_setup.h"

#include "data_tables.h"
#include "incident_spectrum.h"
#include "run_conditions.h"
#include "transport.h"

namespace drevik {

std::unique_ptr<RunSetup> prepare_run(const RunConditions& conditions) {
  auto setup = std::make_unique<RunSetup>();
  setup->conditions = conditions;
  setup->derived = derive_run_values(conditions);
  load_attenuation_table(locate_data_file(kAttenuationFileName), setup->attenuation);
  build_incident_spectrum(setup->conditions, setup->derived, setup->attenuation, setup->incident_spectrum);
  const std::filesystem::path material_file = locate_data_file(material_file_name(conditions.phantom_code));
  setup->material_file = material_file.string();
  load_material_tables(material_file, conditions.tube_voltage_kv, setup->material);
  complete_run_setup(*setup);
  return setup;
}

void complete_run_setup(RunSetup& setup) {
  prepare_transport_tables(setup.material, setup.transport_tables);
  setup.bin_count = bin_count_for_voltage(setup.conditions.tube_voltage_kv);
  // Every bin is cleared, including bins above bin_count, so a set-up completed again at a lower
  // voltage keeps no earlier histories.
  setup.bin_histories.fill(0);
  setup.total_histories = 0;
  for (int bin = 1; bin <= setup.bin_count; ++bin) {
    const std::int64_t histories = bin_history_count(setup.incident_spectrum[bin], setup.derived.field_photon_count);
    // A negative count is clamped to zero, so it neither starts histories nor lowers
    // total_histories.
    setup.bin_histories[static_cast<std::size_t>(bin)] = histories > 0 ? histories : 0;
    setup.total_histories += setup.bin_histories[static_cast<std::size_t>(bin)];
  }
}

}  // namespace drevik
