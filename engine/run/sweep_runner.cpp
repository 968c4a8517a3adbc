#include "run/sweep_runner.h"

#include <cstdio>
#include <vector>

#include "foundation/errors.h"
#include "io/atomic_file.h"
#include "io/results_files.h"
#include "io/run_conditions_file.h"
#include "io/sweep_table.h"
#include "run/failures.h"
#include "run/messages.h"
#include "run/prepare_run.h"

namespace drevik {

int run_sweep(const EngineOptions& engine_options, Console& console, Console& errors, ProcessGroup& group) {
  const bool first_process = group.rank() == 0;
  const bool talk = !engine_options.quiet && first_process;
  std::vector<SweepRow> rows;
  std::optional<EngineError> error;
  try {
    rows = read_sweep_table(*engine_options.sweep_table, console.charset());
  } catch (const EngineError& e) {
    error = e;
  }
  if (failed_everywhere(group, error, errors)) return 1;
  bool failed = false;
  const std::filesystem::path folder = ".";
  std::vector<std::size_t> to_run;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SweepRow& row = rows[i];
    if (!row.error.empty()) {
      if (first_process) errors.line(" " + printed(_("*** Error: %s; the row was skipped."), row.error.c_str()));
      failed = true;
      continue;
    }
    if (!row.seed) row.seed = engine_options.seed;
    if (row.conditions.spectrum_file.empty() && engine_options.spectrum_file) {
      row.conditions.spectrum_file = engine_options.spectrum_file->string();
    }
    if (sweep_row_done(row, folder)) {
      if (talk)
        console.line("  " + printed(_("line %d: %s is there already, not run again"), row.line,
                                    results_file_name_text(row.conditions).c_str()));
      continue;
    }
    to_run.push_back(i);
  }
  // Rows go to the processes in turn; on each, a seeded row runs on all its threads, and
  // rows of the fixed sequence run side by side, one per thread.
  const int threads = resolve_thread_count(engine_options.threads.value_or(1));
  std::vector<std::size_t> seeded;
  std::vector<std::size_t> fixed;
  for (std::size_t k = 0; k < to_run.size(); ++k) {
    if (static_cast<int>(k % static_cast<std::size_t>(group.size())) != group.rank()) continue;
    (rows[to_run[k]].seed ? seeded : fixed).push_back(to_run[k]);
  }
  auto run_row = [&](SweepRow& row, const RunOptions& options) {
    const std::string name = results_file_name_text(row.conditions);
    try {
      const auto setup = prepare_run(row.conditions);
      const auto result = simulate_naming_material(*setup, options);
      // One write at a time: a write's clean-up on an interrupt knows one temporary file.
#pragma omp critical(run_files)
      write_run_files(setup->conditions, folder / name, *result, run_description_lines(options));
#pragma omp critical(sweep_console)
      if (!engine_options.quiet) {
        console.line("  " +
                     printed(_("line %d: %s written (%.1f s CPU)"), row.line, name.c_str(), result->cpu_seconds));
      }
    } catch (const EngineError& e) {
#pragma omp critical(sweep_console)
      {
        errors.line(" " + printed(_("*** Error: %s (sweep line %d)"), e.what(), row.line));
        failed = true;
      }
    }
  };
  for (const std::size_t i : seeded) {
    RunOptions options;
    options.seed = rows[i].seed;
    options.threads = threads;
    options.estimator = engine_options.estimator;
    run_row(rows[i], options);
  }
  RunOptions fixed_options;
  fixed_options.estimator = engine_options.estimator;
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
  for (std::size_t k = 0; k < fixed.size(); ++k) run_row(rows[fixed[k]], fixed_options);
  failed = group.first_failing_rank(failed) >= 0;
  if (first_process) {
    try {
      write_file_replacing(folder / std::string(kSweepSummaryFileName), sweep_summary_text(rows, folder));
      if (talk) console.line("  " + printed(_("---  %s written  ---"), std::string(kSweepSummaryFileName).c_str()));
    } catch (const EngineError& e) {
      print_error(errors, e);
      failed = true;
    }
  }
  return failed ? 1 : 0;
}

}  // namespace drevik
