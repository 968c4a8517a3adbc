// How a run that fails tells the user: one message naming the file, the line and what was
// expected, on every process at most once.
#pragma once

#include <memory>
#include <optional>

#include "foundation/errors.h"
#include "run/console.h"
#include "run/process_group.h"
#include "run/simulate.h"

namespace drevik {

// The error's message and the line saying that no results file was written.
void print_error(Console& console, const EngineError& error);

// simulate, with a sampler that gave up reported as an error of the material file it read.
std::unique_ptr<RunResult> simulate_naming_material(const RunSetup& setup, const RunOptions& options,
                                                    const ProgressCallback& progress = {},
                                                    BlockExchange* exchange = nullptr);

// Ends a failed start on every process: the message once, by the first process that
// failed; true when any process failed (every process must call it).
bool failed_everywhere(ProcessGroup& group, const std::optional<EngineError>& error, Console& errors);

}  // namespace drevik
