// Setting a run up from its conditions: the derived values, the data files, the incident
// spectrum and the lookup tables, into the read-only RunSetup that every worker shares.
#pragma once

#include <memory>

#include "foundation/run_conditions.h"
#include "transport/counter_set.h"
#include "transport/run_setup.h"

namespace drevik {

// Derives the values, loads the attenuation table, builds the incident spectrum (the tube
// model, or the conditions' spectrum file shared out over the source bins, whose highest bin
// with photons then sets the set-up's tube voltage), loads the phantom's material tables
// (data files located as locate_data_file does), places the six depth counters and the extra
// counters and completes the set-up. Throws InputError for bad data, and for extra counters
// that counter_list_problem refuses.
std::unique_ptr<RunSetup> prepare_run(const RunConditions& conditions, const CounterList& extra_counters = {});

}  // namespace drevik
