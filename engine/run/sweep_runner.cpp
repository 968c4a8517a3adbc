#include "run/sweep_runner.h"

#include <cstdio>
#include <vector>

#include "foundation/errors.h"
#include "io/atomic_file.h"
#include "io/results_files.h"
#include "io/run_conditions_file.h"
#include "io/sweep_table.h"
#include "run/failures.h"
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
      if (first_process) errors.line(" *** Error: " + row.error + "; the row was skipped.");
      failed = true;
      continue;
    }
    if (!row.seed) row.seed = engine_options.seed;
    if (row.conditions.spectrum_file.empty() && engine_options.spectrum_file) {
      row.conditions.spectrum_file = engine_options.spectrum_file->string();
    }
    if (sweep_row_done(row, folder)) {
      if (talk)
        console.line("  line " + std::to_string(row.line) + ": " + results_file_name_text(row.conditions) +
                     " is there already, not run again");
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
      // The row's own counter file in place of --counters; the shortcuts for every row.
      std::optional<std::filesystem::path> counters_file;
      if (!row.counters_file.empty()) counters_file = row.counters_file;
      const CounterList counters = requested_counters(engine_options, counters_file);
      std::vector<std::string> run_lines = run_description_lines(options);
      for (const std::string& line : counter_description_lines(engine_options, counters.size(), counters_file)) {
        run_lines.push_back(line);
      }
      const auto setup = prepare_run(row.conditions, {}, counters);
      const auto result = simulate_naming_material(*setup, options);
      // One write at a time: a write's clean-up on an interrupt knows one temporary file.
#pragma omp critical(run_files)
      write_run_files(setup->conditions, folder / name, *result, run_lines);
#pragma omp critical(sweep_console)
      if (!engine_options.quiet) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", result->cpu_seconds);
        console.line("  line " + std::to_string(row.line) + ": " + name + " written (" + seconds + " s CPU)");
      }
    } catch (const EngineError& e) {
#pragma omp critical(sweep_console)
      {
        errors.line(" *** Error: " + std::string(e.what()) + " (sweep line " + std::to_string(row.line) + ")");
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
      if (talk) console.line("  ---  " + std::string(kSweepSummaryFileName) + " written  ---");
    } catch (const EngineError& e) {
      print_error(errors, e);
      failed = true;
    }
  }
  return failed ? 1 : 0;
}

}  // namespace drevik
