// Sweeps: one simulation per row of a table of run conditions, and sweep_summary.csv.
#pragma once

#include "run/console.h"
#include "run/engine_options.h"
#include "run/process_group.h"

namespace drevik {

// Runs every row of a sweep table (rows spread over the group's processes); returns 0
// when every row ran or had run before, 1 when any row was refused or failed.
int run_sweep(const EngineOptions& options, Console& console, Console& errors, ProcessGroup& group);

}  // namespace drevik
