// The engine's runs as the console sees them: the interactive run, and the run chosen by
// command-line options.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "run/console.h"
#include "run/engine_options.h"
#include "run/process_group.h"

namespace drevik {

// One simulation in the working folder with the interactive dialogue and both waits for
// Enter; returns the exit status (0 after a complete run, 1 after a failure, whose
// message has been written to the console).
int run_engine(Console& console);

// A run chosen on the command line: no waits; without quiet the banner, the conditions,
// the run options and the progress (one updating line on a terminal, else one line per
// bin); errors on the error console. Returns the exit status.
// Only the first process of the group talks and writes files.
int run_engine_with_options(const EngineOptions& options, Console& console, Console& errors, ProcessGroup& group);

}  // namespace drevik
