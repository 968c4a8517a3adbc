// What a run reads and never changes: the conditions, the values derived from them, the
// data tables, the incident spectrum, the transport's lookup tables and the number of
// histories of every source bin. Built once by prepare_run, then shared read-only by
// every worker of the run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "run_state.h"

namespace drevik {

struct RunSetup {
  RunConditions conditions;
  DerivedValues derived;
  AttenuationTable attenuation;
  BinArray incident_spectrum{};  // share of the field's photons per bin, bins 2..n sum to 1
  MaterialTables material;
  TransportTables transport_tables;
  int bin_count = 0;                                              // n(kV): source bins 1..n
  std::array<std::int64_t, kEnergyBinCount + 1> bin_histories{};  // histories started per source bin
  std::int64_t total_histories = 0;
  std::string material_file;  // where the material tables came from, for messages
};

// Derives the values, loads the attenuation table, builds the incident spectrum, loads
// the phantom's material tables (data files located as locate_data_file does) and
// completes the set-up. Throws InputError for bad data.
std::unique_ptr<RunSetup> prepare_run(const RunConditions& conditions);

// The last step of prepare_run, for a set-up whose conditions, derived values, spectrum
// and material tables are filled in: the lookup tables and the histories per bin.
void complete_run_setup(RunSetup& setup);

}  // namespace drevik
