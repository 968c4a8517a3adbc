#include "driver.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "dialogue.h"
#include "fixed_format.h"
#include "input_error.h"
#include "results_file.h"
#include "run.h"
#include "run_conditions.h"
#include "run_setup.h"

namespace drevik {

namespace {

void print(Console& console, const Lines& lines) {
  for (const std::string& line : lines) console.line(line);
}

// " --- ", the bin right-aligned in 11 columns, " /", the bin count in 11 columns.
std::string progress_line(int bin, int bin_count) {
  return "  --- " + format_integer(bin, 11) + " /" + format_integer(bin_count, 11);
}

void print_error(Console& console, const InputError& error) {
  console.line(" ");
  console.line(" *** Error: " + std::string(error.what()));
  console.line(" *** The run was stopped; no results file was written.");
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
    conditions = read_run_conditions(kRunConditionsFileName, console.charset());
    print(console, echo_lines(conditions));
    check_run_conditions(conditions);
    print(console, notice_lines());
    console.wait_for_enter();
    const std::unique_ptr<RunSetup> setup = prepare_run(conditions);
    const ClockTime start = read_wall_clock();
    const RunOptions options;  // the fixed sequence
    const std::unique_ptr<RunResult> result = simulate(*setup, options, [&console](const RunProgress& progress) {
      console.line(progress_line(progress.bin, progress.bin_count));
    });
    print(console, start_time_lines(start));
    print(console, end_time_lines(read_wall_clock()));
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

int run_engine_with_options(const EngineOptions& engine_options, Console& console, Console& errors) {
  const bool talk = !engine_options.quiet;
  if (talk) print(console, banner_lines());
  try {
    const RunConditions conditions = read_run_conditions(engine_options.conditions_file, console.charset());
    if (talk) print(console, echo_lines(conditions));
    check_run_conditions(conditions, engine_options.conditions_file.string());
    RunOptions options;
    options.seed = engine_options.seed;
    if (talk) {
      console.line(" ");
      console.line("  ---  " + run_options_text(options) + "  ---");
    }
    const std::filesystem::path results = engine_options.output_file.value_or(results_file_name_text(conditions));
    const std::unique_ptr<RunSetup> setup = prepare_run(conditions);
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
    const std::unique_ptr<RunResult> result = simulate(*setup, options, progress);
    if (updating) {
      console.status("  100.0 % done");
      console.finish_status();
    }
    if (talk) {
      print(console, start_time_lines(start));
      print(console, end_time_lines(read_wall_clock()));
    }
    write_run_files(conditions, results, *result, options);
    if (talk) {
      console.line(" ");
      console.line(" ---  計算結果は " + charset_to_utf8(results.string(), console.charset()) + " に保存しました ---");
    }
  } catch (const InputError& error) {
    print_error(errors, error);
    return 1;
  }
  return 0;
}

}  // namespace drevik
