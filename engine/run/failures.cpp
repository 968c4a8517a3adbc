/*
 * Reports a run that fails. print_error prints an EngineError's message with the note that no
 * results file was written. simulate_naming_material recasts a stalled sampler as an input error
 * of the material file. failed_everywhere lets all processes agree on whether any of them failed.
 */
#include "run/failures.h"

#include "physics/scattering_samplers.h"
#include "run/messages.h"

namespace drevik {

void print_error(Console& console, const EngineError& error) {
  console.line(" ");
  console.line(" " + printed(_("*** Error: %s"), error.what()));
  console.line(std::string(" ") + _("*** The run was stopped; no results file was written."));
}

std::unique_ptr<RunResult> simulate_naming_material(const RunSetup& setup, const RunOptions& options,
                                                    const ProgressCallback& progress, BlockExchange* exchange) {
  try {
    return simulate(setup, options, progress, exchange);
  } catch (const SamplingStalled& stall) {
    throw InputError(setup.material_file, 0, stall.reason());
  }
}

bool failed_everywhere(ProcessGroup& group, const std::optional<EngineError>& error, Console& errors) {
  const int first = group.first_failing_rank(error.has_value());
  if (first < 0) return false;
  // Only the rank reported as first failing prints, so the message appears once; every other rank
  // still returns true and can stop as well.
  if (first == group.rank()) print_error(errors, *error);
  return true;
}

}  // namespace drevik
