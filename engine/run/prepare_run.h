// Setting a run up from its conditions: the derived values, the data files, the incident
// spectrum and the lookup tables, into the read-only RunSetup that every worker shares.
#pragma once

#include <memory>
#include <span>

#include "foundation/run_conditions.h"
#include "physics/tabulated_spectrum.h"
#include "transport/counter_set.h"
#include "transport/run_setup.h"

namespace drevik {

// Derives the values, loads the attenuation table, builds the incident spectrum (the tube
// model, or the conditions' spectrum file shared out over the source bins, whose highest bin
// with photons then sets the set-up's tube voltage), loads the phantom's material tables
// (data files located as locate_data_file does), places the six depth counters and the extra
// counters and completes the set-up. Throws InputError for bad data, and for extra counters
// that counter_list_problem refuses. Spectrum points, when given (checked by
// check_spectrum_points), take the place of the spectrum file, which then only names them in the
// run's files.
std::unique_ptr<RunSetup> prepare_run(const RunConditions& conditions,
                                      std::span<const SpectrumPoint> spectrum_points = {},
                                      const CounterList& extra_counters = {});

}  // namespace drevik
