/*
 * Drives the engine's runs from the console: the interactive run with its echoes and Enter waits,
 * the run chosen by command-line options across a process group, and the sweep over a table's
 * rows. Each path reads and checks the run conditions, prepares the setup, simulates and writes
 * the run files, and each turns an InputError into a printed message and exit status 1. On a
 * group, a failure while starting is agreed on through first_failing_rank, so every process calls
 * it and all stop together. Only rank 0 writes a single run's files, while sweep rows are dealt to
 * the ranks in turn and written one at a time under an OpenMP critical section.
 */
#include "driver.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "dialogue.h"
#include "fixed_format.h"
#include "input_error.h"
#include "interactions.h"
#include "results_file.h"
#include "run.h"
#include "run_conditions.h"
#include "run_setup.h"
#include "sweep.h"

namespace drevik {

namespace {

void print(Console& console, const Lines& lines) {
  for (const std::string& line : lines) console.line(line);
}

// " --- ", the bin right-aligned in 11 columns, " /", the bin count in 11 columns.
std::string progress_line(int bin, int bin_count) {
  // For bin 7 of 300 this gives "  --- ", then 7 in an 11-column field, " /", then 300 in an
  // 11-column field; format_integer supplies the alignment.
  return "  --- " + format_integer(bin, 11) + " /" + format_integer(bin_count, 11);
}

// A run whose sampler gave up names the material file it read.
std::unique_ptr<RunResult> simulate_naming_material(const RunSetup& setup, const RunOptions& options,
                                                    const ProgressCallback& progress = {},
                                                    BlockExchange* exchange = nullptr) {
  try {
    return simulate(setup, options, progress, exchange);
  } catch (const SamplingStalled& stall) {
    throw InputError(setup.material_file, 0, stall.reason());
  }
}

void print_error(Console& console, const InputError& error) {
  console.line(" ");
  console.line(" *** Error: " + std::string(error.what()));
  console.line(" *** The run was stopped; no results file was written.");
}

// "37.5 % done, about 1:05 left" from the share done and the wall time so far.
std::string progress_status(const RunProgress& progress, double elapsed_seconds) {
  // The share is 0 when the total is not positive, so an empty run shows "0.0 % done" and never
  // divides by zero.
  const double share = progress.histories_total > 0 ? static_cast<double>(progress.histories_done) /
                                                          static_cast<double>(progress.histories_total)
                                                    : 0.0;
  char text[96];
  if (share > 0.0) {
    // The time left is the elapsed time scaled by what remains over what is done, rounded to the
    // nearest second: 39 s at 37.5 % gives 39 × 0.625 / 0.375 + 0.5 = 65.5, so 65, printed as
    // "1:05".
    const auto left = static_cast<long>(elapsed_seconds * (1.0 - share) / share + 0.5);
    std::snprintf(text, sizeof text, "  %5.1f %% done, about %ld:%02ld left", share * 100.0, left / 60, left % 60);
  } else {
    std::snprintf(text, sizeof text, "  %5.1f %% done", 0.0);
  }
  return text;
}

}  // namespace

// The conditions are echoed before they are checked, so a refused file is still shown as read. The
// start time is taken only after the Enter wait, so it leaves out the user's pause. Any InputError
// from reading, checking, preparing, simulating or writing returns 1 and skips the final lines and
// the second wait.
int run_engine(Console& console) {
  print(console, banner_lines());
  RunConditions conditions;
  try {
    // The conditions as read are echoed; values the run cannot use are refused after it.
    conditions = read_run_conditions(kRunConditionsFileName, console.charset());
    print(console, echo_lines(conditions));
    print(console, cut_name_lines(conditions, console.charset()));
    check_run_conditions(conditions);
    print(console, notice_lines());
    console.wait_for_enter();
    const std::unique_ptr<RunSetup> setup = prepare_run(conditions);
    const ClockTime start = read_wall_clock();
    const RunOptions options;  // the fixed sequence
    const std::unique_ptr<RunResult> result = simulate_naming_material(
        *setup, options,
        [&console](const RunProgress& progress) { console.line(progress_line(progress.bin, progress.bin_count)); });
    print(console, start_time_lines(start));
    print(console, end_time_lines(read_wall_clock()));
    // The results file takes the name stated in the conditions file; there is no other output path
    // on this route.
    write_run_files(conditions, results_file_name_text(conditions), *result, options);
  } catch (const InputError& error) {
    print_error(console, error);
    return 1;
  }
  print(console, final_lines(conditions, console.charset()));
  console.wait_for_enter();
  console.line(kStopLine);
  return 0;
}

namespace {

RunOptions run_options_from(const EngineOptions& engine_options) {
  RunOptions options;
  options.seed = engine_options.seed;
  options.estimator = engine_options.estimator;
  if (engine_options.threads) {
    options.threads = *engine_options.threads;
    if (!options.seed) options.seed = 1;
  }
  return options;
}

// Ends a failed start on every process: the message once, by the first process that
// failed; exit status 1 everywhere.
bool failed_everywhere(ProcessGroup& group, const std::optional<InputError>& error, Console& errors) {
  // The first failing rank is -1 when no process failed. A process of that rank reported a
  // failure, so its error is set when it prints; the others stay silent but still return true.
  const int first = group.first_failing_rank(error.has_value());
  if (first < 0) return false;
  if (first == group.rank()) print_error(errors, *error);
  return true;
}

}  // namespace

int run_engine_with_options(const EngineOptions& engine_options, Console& console, Console& errors,
                            ProcessGroup& group) {
  const bool first_process = group.rank() == 0;
  const bool talk = !engine_options.quiet && first_process;
  if (talk) print(console, banner_lines());
  RunOptions options = run_options_from(engine_options);
  if (group.size() > 1 && !options.seed) options.seed = 1;  // several processes need the streams
  RunConditions conditions;
  std::unique_ptr<RunSetup> setup;
  std::optional<InputError> error;
  try {
    conditions = read_run_conditions(engine_options.conditions_file, console.charset());
    if (talk) print(console, echo_lines(conditions));
    // The cut names are shown only when no output file was given, because an output file replaces
    // the name the conditions file states.
    if (talk && !engine_options.output_file) print(console, cut_name_lines(conditions, console.charset()));
    check_run_conditions(conditions, engine_options.conditions_file.filename().string());
    setup = prepare_run(conditions);
  } catch (const InputError& e) {
    error = e;
  }
  // Every process reaches this call, including those whose start succeeded, because the agreement
  // on a failure needs all of them. Returning here also keeps setup from being used while null.
  if (failed_everywhere(group, error, errors)) return 1;
  if (talk) {
    std::string text = run_options_text(options);
    if (group.size() > 1) text += ", " + std::to_string(group.size()) + " processes";
    console.line(" ");
    console.line("  ---  " + text + "  ---");
  }
  // conditions can be read here safely only because a failed start has already returned above.
  const std::filesystem::path results = engine_options.output_file.value_or(results_file_name_text(conditions));
  const ClockTime start = read_wall_clock();
  const auto wall_start = std::chrono::steady_clock::now();
  // An updating line is used only on a terminal; otherwise a talking process prints one line per
  // bin. A quiet run or any process other than the first leaves the callback empty and shows no
  // progress.
  const bool updating = talk && console.is_terminal();
  ProgressCallback progress;
  if (updating) {
    progress = [&console, wall_start](const RunProgress& p) {
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - wall_start;
      console.status(progress_status(p, elapsed.count()));
    };
  } else if (talk) {
    progress = [&console](const RunProgress& p) { console.line(progress_line(p.bin, p.bin_count)); };
  }
  std::unique_ptr<RunResult> result;
  try {
    // The group's block exchange is null for a single process, as it is in the interactive run.
    result = simulate_naming_material(*setup, options, progress, group.block_exchange());
  } catch (const InputError& e) {
    // The other processes may wait for this one's blocks: end them all.
    print_error(errors, e);
    // abort_all is called because the other processes may be waiting for this one's blocks and
    // would never finish on their own.
    group.abort_all();
    return 1;
  }
  // The status line is set to 100 % before finish_status ends it.
  if (updating) {
    console.status("  100.0 % done");
    console.finish_status();
  }
  // The other processes return here after simulating; they take part in the run but write no
  // files.
  if (!first_process) return 0;
  if (talk) {
    print(console, start_time_lines(start));
    print(console, end_time_lines(read_wall_clock()));
  }
  try {
    // The times are printed before the files are written, so a failed write still shows them, and
    // the failure returns 1.
    write_run_files(conditions, results, *result, options);
  } catch (const InputError& e) {
    print_error(errors, e);
    return 1;
  }
  if (talk) {
    console.line(" ");
    console.line(" ---  計算結果は " + charset_to_utf8(results.string(), console.charset()) + " に保存しました ---");
  }
  return 0;
}

int run_sweep(const EngineOptions& engine_options, Console& console, Console& errors, ProcessGroup& group) {
  const bool first_process = group.rank() == 0;
  const bool talk = !engine_options.quiet && first_process;
  std::vector<SweepRow> rows;
  std::optional<InputError> error;
  try {
    // An unreadable table is caught rather than returned at once, so that every process can take
    // part in the failure check below.
    rows = read_sweep_table(*engine_options.sweep_table, console.charset());
  } catch (const InputError& e) {
    error = e;
  }
  if (failed_everywhere(group, error, errors)) return 1;
  bool failed = false;
  const std::filesystem::path folder = ".";
  std::vector<std::size_t> to_run;
  // A row the table reader refused is reported once, by the first process, and marks the sweep
  // failed. A row without its own seed takes the command line's seed. A row whose results already
  // exist is skipped, so a sweep can be rerun after an interruption.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SweepRow& row = rows[i];
    if (!row.error.empty()) {
      if (first_process) errors.line(" *** Error: " + row.error + "; the row was skipped.");
      failed = true;
      continue;
    }
    if (!row.seed) row.seed = engine_options.seed;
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
    // The rows still to run are dealt out by their position k in to_run: with 3 processes, rank 1
    // takes to_run[1], to_run[4] and so on. Rows skipped above therefore do not shift the share of
    // any process.
    if (static_cast<int>(k % static_cast<std::size_t>(group.size())) != group.rank()) continue;
    (rows[to_run[k]].seed ? seeded : fixed).push_back(to_run[k]);
  }
  // Each row catches its own InputError, so one failing row is reported with its sweep line and
  // the other rows still run; failed is written only inside the console section.
  auto run_row = [&](SweepRow& row, const RunOptions& options) {
    const std::string name = results_file_name_text(row.conditions);
    try {
      const auto setup = prepare_run(row.conditions);
      const auto result = simulate_naming_material(*setup, options);
      // One write at a time: a write's clean-up on an interrupt knows one temporary file.
#pragma omp critical(run_files)
      write_run_files(row.conditions, folder / name, *result, options);
#pragma omp critical(sweep_console)
      if (!engine_options.quiet) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", result->cpu_seconds);
        console.line("  line " + std::to_string(row.line) + ": " + name + " written (" + seconds + " s CPU)");
      }
    } catch (const InputError& e) {
#pragma omp critical(sweep_console)
      {
        errors.line(" *** Error: " + std::string(e.what()) + " (sweep line " + std::to_string(row.line) + ")");
        failed = true;
      }
    }
  };
  // Seeded rows run one after another, each given all the threads and its own seed.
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
  // The failure flags of all processes are combined, so every process returns the same status;
  // each process must make this call.
  failed = group.first_failing_rank(failed) >= 0;
  if (first_process) {
    try {
      // Only the first process writes the sweep summary, after its own rows have run, from the
      // rows as the table gave them.
      write_file_replacing(folder / kSweepSummaryFileName, sweep_summary_text(rows, folder));
      if (talk) console.line("  ---  " + std::string(kSweepSummaryFileName) + " written  ---");
    } catch (const InputError& e) {
      print_error(errors, e);
      failed = true;
    }
  }
  return failed ? 1 : 0;
}

}  // namespace drevik
