/*
 * Folds beams from one response library while conditions change. The constructor reads the library
 * and the attenuation table once, and rejects libraries from another engine version or other data
 * files. problem checks each new set of conditions against the library's geometry and energy
 * reach. fold builds the tube spectrum, turns it into per-bin histories and folds them.
 * cached_library_file finds a default-built cache library to open.
 */
#include "run/live_fold.h"

#include <system_error>

#include "foundation/errors.h"
#include "io/data_files.h"
#include "io/library_file.h"
#include "io/run_conditions_file.h"
#include "physics/incident_spectrum.h"
#include "run/library_run.h"
#include "transport/run_setup.h"

namespace drevik {

std::filesystem::path cached_library_file(float field_diameter_cm, int phantom_code, float tube_voltage_kv) {
  RunConditions conditions = default_run_conditions();
  conditions.field_diameter_cm = field_diameter_cm;
  conditions.phantom_code = phantom_code;
  LibraryRequest request;
  request.geometry = run_geometry(conditions);
  const auto checksums = data_file_checksums();
  std::error_code ignored;
  // The smaller library's bin count is tried first, then the whole grid. The request keeps its
  // defaults for histories and seed, so only libraries built with those defaults are found.
  for (const int bins : {library_bin_count(bin_count_for_voltage(tube_voltage_kv)), kEnergyBinCount}) {
    request.bin_count = bins;
    const std::filesystem::path file = library_cache_file(request, checksums);
    // is_regular_file follows links and rejects folders; errors count as not found.
    if (std::filesystem::is_regular_file(file, ignored)) return file;
  }
  return {};
}

LiveFold::LiveFold(const std::filesystem::path& library_file)
    : library_(std::make_unique<ResponseLibrary>(read_library_file(library_file))),
      attenuation_(std::make_unique<AttenuationTable>()) {
  // Checked once here, so each fold later needs only the geometry and energy check in problem().
  const std::string why = library_problem(*library_);
  if (!why.empty()) throw InputError(library_file.string(), 0, "the response library " + why);
  load_attenuation_table(locate_data_file(kAttenuationFileName), *attenuation_);
}

std::string LiveFold::problem(const RunConditions& conditions) const {
  // run_geometry(conditions) has only the depth counters, so a library built with extra counters
  // never matches here.
  if (!(run_geometry(conditions) == library_->geometry)) return "another field or phantom than the library's";
  if (bin_count_for_voltage(conditions.tube_voltage_kv) > library_->bin_count) return "above the library's energies";
  return "";
}

LiveSpectra LiveFold::fold(const RunConditions& conditions) const {
  LiveSpectra spectra;
  BinArray shares{};
  const DerivedValues derived = derive_run_values(conditions);
  build_incident_spectrum(conditions, derived, *attenuation_, shares);
  spectra.bin_count = bin_count_for_voltage(conditions.tube_voltage_kv);
  // The beam's shares and field photon count become histories per source bin, the weights
  // fold_library applies to the library's per-history values.
  const BinHistories histories = beam_bin_histories(shares, spectra.bin_count, derived.field_photon_count);
  auto statistics = std::make_unique<RunStatistics>(CellLayout(library_->counter_count(), spectra.bin_count));
  fold_library(*library_, histories, *statistics);
  tallies_from_cells(statistics->layout, statistics->tally, spectra.counts);
  standard_deviations_from_variances(statistics->layout, statistics->variance, spectra.deviations);
  return spectra;
}

}  // namespace drevik
