/*
 * Builds the read-only RunSetup in a fixed order: it refuses bad extra counters before anything is
 * loaded, places the counters, copies the conditions and derives their values, and loads the
 * attenuation table, which the tube model takes. The incident spectrum comes from the tube model
 * or from tabulated points, and with points the set-up's tube voltage is rewritten from their
 * highest bin. Material tables are loaded with that rewritten voltage, and complete_run_setup runs
 * last, once every table is in place.
 */
#include "run/prepare_run.h"

#include "foundation/errors.h"
#include "io/data_files.h"
#include "io/spectrum_file.h"
#include "physics/incident_spectrum.h"
#include "physics/tabulated_spectrum.h"

namespace drevik {

std::unique_ptr<RunSetup> prepare_run(const RunConditions& conditions, std::span<const SpectrumPoint> spectrum_points,
                                      const CounterList& extra_counters) {
  const std::string counter_problem = counter_list_problem(extra_counters);
  if (!counter_problem.empty()) throw InputError("the extra counters", 0, counter_problem);
  auto setup = std::make_unique<RunSetup>();
  setup->counters = CounterGeometry(extra_counters);
  setup->conditions = conditions;
  setup->derived = derive_run_values(conditions);
  load_attenuation_table(locate_data_file(kAttenuationFileName), setup->attenuation);
  if (conditions.spectrum_file.empty() && spectrum_points.empty()) {
    build_incident_spectrum(setup->conditions, setup->derived, setup->attenuation, setup->incident_spectrum);
  } else {
    // The file's spectrum in place of the tube model; the run reaches up to the top of the
    // highest bin it gives photons to.
    const std::vector<SpectrumPoint> points = spectrum_points.empty()
                                                  ? read_spectrum_file(conditions.spectrum_file)
                                                  : check_spectrum_points(spectrum_points, conditions.spectrum_file);
    // Points handed in without a file still need a name in the run's files, so this placeholder
    // stands in.
    if (setup->conditions.spectrum_file.empty()) setup->conditions.spectrum_file = "spectrum points";
    const int highest_bin = share_tabulated_spectrum(points, setup->incident_spectrum);
    // Zero means no bin received any photons, so there is no energy from which to set the voltage.
    if (highest_bin == 0) throw InputError(conditions.spectrum_file, 0, "expected photons in the spectrum, found none");
    setup->conditions.tube_voltage_kv = static_cast<float>(bin_energy_kev(highest_bin));
  }
  const std::filesystem::path material_file = locate_data_file(material_file_name(conditions.phantom_code));
  setup->material_file = material_file.string();
  // Reads the voltage from setup->conditions rather than conditions, so a tabulated spectrum's
  // highest bin decides the energies these tables cover.
  load_material_tables(material_file, setup->conditions.tube_voltage_kv, setup->material);
  load_energy_absorption_data(locate_data_file(kEnergyAbsorptionFileName), setup->energy_absorption);
  complete_run_setup(*setup);
  return setup;
}

}  // namespace drevik
