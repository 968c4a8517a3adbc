#include "run/prepare_run.h"

#include "io/data_files.h"
#include "physics/incident_spectrum.h"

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
  load_energy_absorption_data(locate_data_file(kEnergyAbsorptionFileName), setup->energy_absorption);
  complete_run_setup(*setup);
  return setup;
}

}  // namespace drevik
