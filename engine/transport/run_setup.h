// What a run reads and never changes: the conditions, the values derived from them, the
// data tables, the incident spectrum, the counters, the transport's lookup tables and the
// number of histories of every source bin. Filled once before the first history (prepare_run loads
// it from the data files), then shared read-only by every worker of the run.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/energy_grid.h"
#include "foundation/run_conditions.h"
#include "physics/energy_absorption.h"
#include "physics/material_tables.h"
#include "transport/counter_geometry.h"
#include "transport/transport_tables.h"

namespace drevik {

using BinHistories = std::array<std::int64_t, kEnergyBinCount + 1>;  // histories per source bin

struct RunSetup {
  RunConditions conditions;
  DerivedValues derived;
  AttenuationTable attenuation;
  BinArray incident_spectrum{};  // share of the field's photons per bin, bins 2..n sum to 1
  MaterialTables material;
  EnergyAbsorptionData energy_absorption;  // mu_en/rho of air, water and soft tissue
  TransportTables transport_tables;
  // The six depth counters and the run's extra counters.
  CounterGeometry counters;
  int bin_count = 0;             // n(kV): source bins 1..n
  BinHistories bin_histories{};  // histories started per source bin
  std::int64_t total_histories = 0;
  std::string material_file;  // where the material tables came from, for messages
};

// The last step of a set-up whose conditions, derived values, spectrum and material tables
// are filled in: the lookup tables and the histories of every source bin.
void complete_run_setup(RunSetup& setup);

// The histories a beam starts in source bins 1..bin_count: trunc(share x field photons) each.
BinHistories beam_bin_histories(const BinArray& shares, int bin_count, float field_photon_count);

}  // namespace drevik
