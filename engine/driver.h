// The engine's runs as the console sees them: the described interactive run, and the
// run chosen by command-line options.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "console.h"

namespace drevik {

// One simulation in the working folder with the described dialogue and both waits for
// Enter; returns the exit status (0 after a complete run, 1 after a failure, whose
// message has been written to the console).
int run_engine(Console& console);

struct EngineOptions {
  std::filesystem::path conditions_file = "B2F.dat";
  std::optional<std::filesystem::path> output_file;  // default: the name in the conditions file
  std::optional<std::uint64_t> seed;
  bool quiet = false;
};

// A run chosen on the command line: no waits; without quiet the banner, the conditions,
// the run options and the progress (one updating line on a terminal, else one line per
// bin); errors on the error console. Returns the exit status.
int run_engine_with_options(const EngineOptions& options, Console& console, Console& errors);

}  // namespace drevik
