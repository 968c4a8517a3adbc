/*
 * Drives a whole engine run from the console. It reads and echoes the run conditions, refuses
 * unusable values or results names, prepares the set-up, simulates it or folds it from a response
 * library, and writes the results files. The interactive run takes the fixed sequence and waits
 * for Enter twice. The option-driven run can span a process group: every process first reads and
 * checks on its own, failures are agreed through failed_everywhere so that all processes stop
 * together, and the inputs are compared when there are several processes. Only rank 0 prints and
 * writes files.
 */
#include "run/driver.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/charset.h"
#include "foundation/errors.h"
#include "foundation/fixed_format.h"
#include "foundation/text_escape.h"
#include "io/library_file.h"
#include "io/results_files.h"
#include "io/run_conditions_file.h"
#include "run/dialogue.h"
#include "run/failures.h"
#include "run/library_source.h"
#include "run/messages.h"
#include "run/prepare_run.h"
#include "run/process_agreement.h"
#include "run/simulate.h"

namespace drevik {

namespace {

void print(Console& console, const Lines& lines) {
  for (const std::string& line : lines) console.line(line);
}

// " --- ", the bin right-aligned in 11 columns, " /", the bin count in 11 columns.
std::string progress_line(int bin, int bin_count) {
  // For bin 3 of 12 this gives "  --- " followed by 3 right-aligned in 11 columns, " /", and 12 in
  // 11 columns.
  return "  --- " + format_integer(bin, 11) + " /" + format_integer(bin_count, 11);
}

// "37.5 % done, about 1:05 left" from the share done and the wall time so far.
std::string progress_status(const RunProgress& progress, double elapsed_seconds) {
  // When the total is 0 the share is 0 instead of a division by zero.
  const double share = progress.histories_total > 0 ? static_cast<double>(progress.histories_done) /
                                                          static_cast<double>(progress.histories_total)
                                                    : 0.0;
  if (share > 0.0) {
    // The remaining time is the elapsed time scaled by the part not yet done over the part done,
    // rounded to whole seconds. With a share of 0.375 after 39 s this is 39 × 0.625 / 0.375 = 65
    // s, printed as 1:05.
    const auto left = static_cast<long>(elapsed_seconds * (1.0 - share) / share + 0.5);
    return "  " + printed(_("%5.1f %% done, about %ld:%02ld left"), share * 100.0, left / 60, left % 60);
  }
  // Before any history is done there is no rate to extrapolate from, so only the percentage is
  // shown.
  return "  " + printed(_("%5.1f %% done"), 0.0);
}

// Refuses a results file the run must not write (results_file_problem): from the name
// line of the conditions file, or from the option that named it.
void check_results_file(const std::filesystem::path& results, const std::vector<std::filesystem::path>& inputs,
                        const std::string& named_by) {
  // The check of the place only runs when the name itself passed, so only the first problem found
  // is reported.
  std::string problem = results_name_problem(results, inputs);
  if (problem.empty()) problem = results_place_problem(results);
  if (problem.empty()) return;
  if (named_by.rfind("--", 0) == 0) throw InputError(named_by, 0, problem);
  throw InputError(named_by, common::kRunConditionsLineCount, problem);
}

}  // namespace

int run_engine(Console& console) {
  print(console, banner_lines());
  RunConditions conditions;
  try {
    // The conditions as read are echoed; values the run cannot use are refused after it.
    conditions = read_run_conditions(std::filesystem::path(kRunConditionsFileName), console.charset());
    print(console, echo_lines(conditions));
    print(console, cut_name_lines(conditions, console.charset()));
    check_run_conditions(conditions);
    check_results_file(results_file_name_text(conditions), {kRunConditionsFileName},
                       std::string(kRunConditionsFileName));
    print(console, notice_lines());
    // Nothing has been prepared or simulated yet, so stopping at this prompt leaves no files
    // behind.
    console.wait_for_enter();
    const std::unique_ptr<RunSetup> setup = prepare_run(conditions);
    const ClockTime start = read_wall_clock();
    const RunOptions options;  // the fixed sequence
    const std::unique_ptr<RunResult> result = simulate_naming_material(
        *setup, options,
        [&console](const RunProgress& progress) { console.line(progress_line(progress.bin, progress.bin_count)); });
    print(console, start_time_lines(start));
    print(console, end_time_lines(read_wall_clock()));
    // The files are written from the set-up's conditions, as the run used them, under the results
    // name read from the conditions file.
    write_run_files(setup->conditions, results_file_name_text(conditions), *result, run_description_lines(options));
  } catch (const EngineError& error) {
    // A failure returns 1 right after its message and skips the final lines and the last wait.
    print_error(console, error);
    return 1;
  }
  print(console, final_lines(conditions, console.charset()));
  console.wait_for_enter();
  console.line(stop_line());
  return 0;
}

int run_engine_with_options(const EngineOptions& engine_options, Console& console, Console& errors,
                            ProcessGroup& group) {
  const bool first_process = group.rank() == 0;
  const bool talk = !engine_options.quiet && first_process;
  if (talk) print(console, banner_lines());
  RunOptions options = run_options_from(engine_options);
  // When several processes share the work without a seed, each would otherwise run the single
  // fixed sequence.
  if (group.size() > 1 && !options.seed) options.seed = 1;  // several processes need the streams
  RunConditions conditions;
  std::unique_ptr<RunSetup> setup;
  std::optional<EngineError> error;
  std::vector<std::string> counter_lines;
  // The files the run reads besides the data files.
  std::vector<std::filesystem::path> inputs = {engine_options.conditions_file};
  if (engine_options.spectrum_file) inputs.push_back(*engine_options.spectrum_file);
  if (engine_options.counters_file) inputs.push_back(*engine_options.counters_file);
  // A results name may not be that of the library file either.
  std::vector<std::filesystem::path> not_results = inputs;
  // The value "auto" names no file of the user's, so only an explicit library path is kept out of
  // the results name.
  if (engine_options.library && *engine_options.library != "auto") not_results.emplace_back(*engine_options.library);
  // A failure is stored rather than returned. This process then still reaches failed_everywhere
  // with the rest of the group, and every process stops or goes on together.
  try {
    conditions = read_run_conditions(engine_options.conditions_file, console.charset());
    // The command-line spectrum file replaces whatever the conditions file names.
    if (engine_options.spectrum_file) conditions.spectrum_file = engine_options.spectrum_file->string();
    if (talk) print(console, echo_lines(conditions));
    // The warning about a cut name only matters when that name is the one written, that is, when
    // --output is absent.
    if (talk && !engine_options.output_file) print(console, cut_name_lines(conditions, console.charset()));
    const std::string conditions_name = engine_options.conditions_file.filename().string();
    check_run_conditions(conditions, conditions_name);
    check_results_file(engine_options.output_file.value_or(results_file_name_text(conditions)), not_results,
                       engine_options.output_file ? "--output" : conditions_name);
    const CounterList counters = requested_counters(engine_options);
    counter_lines = counter_description_lines(engine_options, counters.size());
    setup = prepare_run(conditions, {}, counters);
    if (talk) print(console, spectrum_file_lines(setup->conditions, console.charset()));
  } catch (const EngineError& e) {
    error = e;
  }
  if (failed_everywhere(group, error, errors)) return 1;
  // A folded run: the library is chosen (and refused) before anything runs.
  std::optional<LibraryChoice> library_choice;
  // setup is dereferenced here. This is reached only when failed_everywhere found no failure in
  // any process, so prepare_run has returned.
  if (engine_options.library) {
    try {
      library_choice =
          choose_library(engine_options, options, run_geometry(*setup), setup->bin_count, data_file_checksums());
    } catch (const EngineError& e) {
      error = e;
    }
    if (failed_everywhere(group, error, errors)) return 1;
  }
  // Every process renders the run options, the library choice and the counters as text. Together
  // with the inputs, this text is compared across the group, so processes that would run different
  // work stop before any history.
  if (group.size() > 1) {
    std::string run_lines;
    for (const std::string& line : run_description_lines(options)) run_lines += line + '\n';
    if (library_choice)
      run_lines += library_name(*library_choice) + (library_choice->exists ? " exists\n" : " is built\n");
    for (const std::string& line : counter_lines) run_lines += line + '\n';
    if (!same_inputs_everywhere(group, inputs_read(inputs, run_lines),
                                engine_options.conditions_file.filename().string(), errors)) {
      return 1;
    }
  }
  if (talk) {
    std::string text = run_options_text(options);
    if (group.size() > 1) text += printed(_(", %d processes"), group.size());
    console.line(" ");
    console.line("  ---  " + text + "  ---");
    for (const std::string& line : counter_lines) {
      console.line("  ---  " + escaped_for_terminal(charset_to_utf8(line, console.charset())) + "  ---");
    }
  }
  const std::filesystem::path results = engine_options.output_file.value_or(results_file_name_text(conditions));
  const ClockTime start = read_wall_clock();
  const auto wall_start = std::chrono::steady_clock::now();
  // On a terminal the progress rewrites one status line. Otherwise, when talking, it prints one
  // line per bin. When quiet, or on any process but rank 0, the callback stays empty.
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
  std::vector<std::string> run_lines = run_description_lines(options);
  try {
    if (library_choice) {
      const std::unique_ptr<ResponseLibrary> library =
          obtain_library(*library_choice, engine_options, console, talk, progress, group);
      // obtain_library takes the group, so every process takes part in getting the library. Only
      // rank 0 goes on to fold and write.
      if (!first_process) return 0;
      if (talk) {
        console.line("  " + printed(_("応答ライブラリ %s から計算します"),
                                    escaped_for_terminal(library_name(*library_choice)).c_str()));
      }
      result = fold_run(*library, *setup, library_name(*library_choice));
      // A folded run is described by its library instead of the run options.
      run_lines = library_description_lines(*library, library_name(*library_choice));
    } else {
      result = simulate_naming_material(*setup, options, progress, group.block_exchange());
    }
  } catch (const EngineError& e) {
    // The other processes may wait for this one's blocks: end them all.
    print_error(errors, e);
    group.abort_all();
    return 1;
  }
  // The callback only fires before each bin, so the line would never reach 100 % without this last
  // update.
  if (updating) {
    console.status("  " + printed(_("%5.1f %% done"), 100.0));
    console.finish_status();
  }
  // The other processes contributed blocks through block_exchange. Their part ends here, with
  // nothing printed or written.
  if (!first_process) return 0;
  if (talk) {
    print(console, start_time_lines(start));
    print(console, end_time_lines(read_wall_clock()));
  }
  try {
    // The counter lines come after the description of the run or library in the summaries.
    run_lines.insert(run_lines.end(), counter_lines.begin(), counter_lines.end());
    write_run_files(setup->conditions, results, *result, run_lines);
  } catch (const EngineError& e) {
    print_error(errors, e);
    return 1;
  }
  if (talk) {
    console.line(" ");
    console.line(saved_line(escaped_for_terminal(charset_to_utf8(results.string(), console.charset()))));
  }
  return 0;
}

}  // namespace drevik
