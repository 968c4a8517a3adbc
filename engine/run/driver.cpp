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
#include "io/results_files.h"
#include "io/run_conditions_file.h"
#include "run/dialogue.h"
#include "run/failures.h"
#include "run/prepare_run.h"
#include "run/simulate.h"

namespace drevik {

namespace {

void print(Console& console, const Lines& lines) {
  for (const std::string& line : lines) console.line(line);
}

// " --- ", the bin right-aligned in 11 columns, " /", the bin count in 11 columns.
std::string progress_line(int bin, int bin_count) {
  return "  --- " + format_integer(bin, 11) + " /" + format_integer(bin_count, 11);
}

// "37.5 % done, about 1:05 left" from the share done and the wall time so far.
std::string progress_status(const RunProgress& progress, double elapsed_seconds) {
  const double share = progress.histories_total > 0 ? static_cast<double>(progress.histories_done) /
                                                          static_cast<double>(progress.histories_total)
                                                    : 0.0;
  char text[96];
  if (share > 0.0) {
    const auto left = static_cast<long>(elapsed_seconds * (1.0 - share) / share + 0.5);
    std::snprintf(text, sizeof text, "  %5.1f %% done, about %ld:%02ld left", share * 100.0, left / 60, left % 60);
  } else {
    std::snprintf(text, sizeof text, "  %5.1f %% done", 0.0);
  }
  return text;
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
    write_run_files(setup->conditions, results_file_name_text(conditions), *result, run_description_lines(options));
  } catch (const EngineError& error) {
    print_error(console, error);
    return 1;
  }
  print(console, final_lines(conditions, console.charset()));
  console.wait_for_enter();
  console.line(kStopLine);
  return 0;
}

int run_engine_with_options(const EngineOptions& engine_options, Console& console, Console& errors,
                            ProcessGroup& group) {
  const bool first_process = group.rank() == 0;
  const bool talk = !engine_options.quiet && first_process;
  if (talk) print(console, banner_lines());
  RunOptions options = run_options_from(engine_options);
  if (group.size() > 1 && !options.seed) options.seed = 1;  // several processes need the streams
  RunConditions conditions;
  std::unique_ptr<RunSetup> setup;
  std::optional<EngineError> error;
  std::vector<std::string> counter_lines;
  try {
    conditions = read_run_conditions(engine_options.conditions_file, console.charset());
    if (engine_options.spectrum_file) conditions.spectrum_file = engine_options.spectrum_file->string();
    if (talk) print(console, echo_lines(conditions));
    if (talk && !engine_options.output_file) print(console, cut_name_lines(conditions, console.charset()));
    check_run_conditions(conditions, engine_options.conditions_file.filename().string());
    const CounterList counters = requested_counters(engine_options);
    counter_lines = counter_description_lines(engine_options, counters.size());
    setup = prepare_run(conditions, {}, counters);
    if (talk) print(console, spectrum_file_lines(setup->conditions, console.charset()));
  } catch (const EngineError& e) {
    error = e;
  }
  if (failed_everywhere(group, error, errors)) return 1;
  if (talk) {
    std::string text = run_options_text(options);
    if (group.size() > 1) text += ", " + std::to_string(group.size()) + " processes";
    console.line(" ");
    console.line("  ---  " + text + "  ---");
    for (const std::string& line : counter_lines) {
      console.line("  ---  " + escaped_for_terminal(charset_to_utf8(line, console.charset())) + "  ---");
    }
  }
  const std::filesystem::path results = engine_options.output_file.value_or(results_file_name_text(conditions));
  const ClockTime start = read_wall_clock();
  const auto wall_start = std::chrono::steady_clock::now();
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
    result = simulate_naming_material(*setup, options, progress, group.block_exchange());
  } catch (const EngineError& e) {
    // The other processes may wait for this one's blocks: end them all.
    print_error(errors, e);
    group.abort_all();
    return 1;
  }
  if (updating) {
    console.status("  100.0 % done");
    console.finish_status();
  }
  if (!first_process) return 0;
  if (talk) {
    print(console, start_time_lines(start));
    print(console, end_time_lines(read_wall_clock()));
  }
  try {
    std::vector<std::string> run_lines = run_description_lines(options);
    run_lines.insert(run_lines.end(), counter_lines.begin(), counter_lines.end());
    write_run_files(setup->conditions, results, *result, run_lines);
  } catch (const EngineError& e) {
    print_error(errors, e);
    return 1;
  }
  if (talk) {
    console.line(" ");
    console.line(" ---  計算結果は " + charset_to_utf8(results.string(), console.charset()) + " に保存しました ---");
  }
  return 0;
}

}  // namespace drevik
