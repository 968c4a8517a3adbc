#include "run/sweep_runner.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/text_escape.h"
#include "io/atomic_file.h"
#include "io/library_file.h"
#include "io/results_files.h"
#include "io/run_conditions_file.h"
#include "io/sweep_table.h"
#include "run/failures.h"
#include "run/library_source.h"
#include "run/messages.h"
#include "run/prepare_run.h"
#include "run/process_agreement.h"

namespace drevik {

namespace {

// The run options of a row: its own seed, else the command line's; rows without either run
// the fixed sequence (side by side, one per thread).
RunOptions row_options(const SweepRow& row, const EngineOptions& engine_options, int threads) {
  RunOptions options;
  options.seed = row.seed;
  options.estimator = engine_options.estimator;
  if (options.seed) options.threads = threads;
  return options;
}

// The row's extra counters: those of its counter file (its own or --counters'), then the
// shortcuts'. Throws InputError for counters that cannot be used.
CounterList row_counters(const SweepRow& row, const EngineOptions& engine_options) {
  std::optional<std::filesystem::path> file;
  if (!row.counters_file.empty()) file = row.counters_file;
  return requested_counters(engine_options, file);
}

// How the row is run, as its summaries state it: the random numbers and the estimator (or the
// response library it is folded from) and the extra counters.
std::vector<std::string> row_run_lines(const SweepRow& row, const EngineOptions& engine_options,
                                       const RunOptions& options, std::size_t counter_count,
                                       const ResponseLibrary* library = nullptr, const std::string& library_file = {}) {
  std::optional<std::filesystem::path> file;
  if (!row.counters_file.empty()) file = row.counters_file;
  std::vector<std::string> lines =
      library != nullptr ? library_description_lines(*library, library_file) : run_description_lines(options);
  for (std::string& line : counter_description_lines(engine_options, counter_count, file)) {
    lines.push_back(std::move(line));
  }
  return lines;
}

// The response libraries of a sweep with --library, and the library each row folds from.
struct SweepLibraries {
  std::vector<std::string> names;
  std::vector<std::unique_ptr<ResponseLibrary>> libraries;
  std::vector<int> row_library;  // per row: an index into libraries, or -1 (the row runs)

  [[nodiscard]] const ResponseLibrary* of(std::size_t row) const {
    return row < row_library.size() && row_library[row] >= 0
               ? libraries[static_cast<std::size_t>(row_library[row])].get()
               : nullptr;
  }
  [[nodiscard]] std::string name_of(std::size_t row) const {
    return of(row) != nullptr ? names[static_cast<std::size_t>(row_library[row])] : std::string();
  }
};

// The source bins a row's beam reaches, as far as the table tells: a spectrum file's row is
// taken to stay within the smaller library (it runs directly when its file reaches higher).
int row_bin_count(const SweepRow& row) {
  return row.conditions.spectrum_file.empty() ? bin_count_for_voltage(row.conditions.tube_voltage_kv)
                                              : library_bin_count(1);
}

// Chooses the sweep's libraries (one file: for the geometry it was built for, or of the first
// good row when it is built now; auto: one per geometry of the rows), builds those that do not
// exist (every process takes part; the first writes them) and reads them on every process.
// Each good row then folds from the library of its geometry that reaches its source bins.
SweepLibraries prepare_sweep_libraries(const std::vector<SweepRow>& rows, const EngineOptions& engine_options,
                                       Console& console, bool talk, ProcessGroup& group) {
  SweepLibraries result;
  result.row_library.assign(rows.size(), -1);
  const auto checksums = data_file_checksums();
  const RunOptions options = run_options_from(engine_options);
  const bool one_file = *engine_options.library != "auto";
  // The geometries of the good rows in order, each with the most source bins its rows reach.
  // A row whose counters cannot be used has no geometry: it runs and reports them.
  std::vector<std::optional<LibraryGeometry>> row_geometries(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].error.empty()) continue;
    try {
      row_geometries[i] = run_geometry(rows[i].conditions, row_counters(rows[i], engine_options));
    } catch (const InputError&) {
    }
  }
  std::vector<std::pair<LibraryGeometry, int>> geometries;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!row_geometries[i]) continue;
    const SweepRow& row = rows[i];
    const LibraryGeometry& geometry = *row_geometries[i];
    auto found = std::find_if(geometries.begin(), geometries.end(), [&](const auto& g) { return g.first == geometry; });
    if (found == geometries.end()) {
      geometries.emplace_back(geometry, row_bin_count(row));
    } else {
      found->second = std::max(found->second, row_bin_count(row));
    }
  }
  if (one_file && geometries.size() > 1) geometries.resize(1);
  for (const auto& [geometry, bins] : geometries) {
    const LibraryChoice choice = choose_library(engine_options, options, geometry, bins, checksums);
    result.names.push_back(library_name(choice));
    result.libraries.push_back(obtain_library(choice, engine_options, console, talk, {}, group, true));
    const std::string problem = library_problem(*result.libraries.back());
    if (!problem.empty()) throw InputError(result.names.back(), 0, "the response library " + problem);
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!row_geometries[i]) continue;
    for (std::size_t k = 0; k < result.libraries.size(); ++k) {
      if (result.libraries[k]->geometry == *row_geometries[i] &&
          row_bin_count(rows[i]) <= result.libraries[k]->bin_count) {
        result.row_library[i] = static_cast<int>(k);
        break;
      }
    }
  }
  return result;
}

// What differs between the row and the files of an earlier run of its name (run_files_mismatch);
// empty when they are the row's run.
std::string row_files_mismatch(const SweepRow& row, const std::filesystem::path& folder,
                               const EngineOptions& engine_options, const RunOptions& options,
                               const SweepLibraries& libraries, std::size_t index) {
  try {
    const std::size_t counter_count = row_counters(row, engine_options).size();
    return run_files_mismatch(
        stated_conditions(row), folder / results_file_name_text(row.conditions),
        row_run_lines(row, engine_options, options, counter_count, libraries.of(index), libraries.name_of(index)),
        counter_count > 0);
  } catch (const InputError& error) {
    return error.what();  // a spectrum or counter file that cannot be read: the run reports it
  }
}

std::string row_label(const SweepRow& row) {
  return printed(_("line %d: %s"), row.line, escaped_for_terminal(results_file_name_text(row.conditions)).c_str());
}

}  // namespace

int run_sweep(const EngineOptions& engine_options, Console& console, Console& errors, ProcessGroup& group) {
  const bool first_process = group.rank() == 0;
  const bool talk = !engine_options.quiet && first_process;
  const std::filesystem::path& table = *engine_options.sweep_table;
  const std::filesystem::path folder;  // the working folder, so that names stay as the table has them
  std::vector<SweepRow> rows;
  std::optional<EngineError> error;
  try {
    rows = read_sweep_table(table, console.charset());
    // --spectrum and --counters give the rows without a file of their own theirs.
    for (SweepRow& row : rows) {
      if (row.error.empty() && row.conditions.spectrum_file.empty() && engine_options.spectrum_file) {
        row.conditions.spectrum_file = engine_options.spectrum_file->string();
      }
      if (row.error.empty() && row.counters_file.empty() && engine_options.counters_file) {
        row.counters_file = engine_options.counters_file->string();
      }
    }
    // Names that cannot all be written end the sweep before anything runs.
    const std::string names = sweep_names_problem(rows, table, folder);
    if (!names.empty()) throw InputError(table.filename().string(), 0, names);
  } catch (const EngineError& e) {
    error = e;
  }
  if (failed_everywhere(group, error, errors)) return 1;
  SweepLibraries libraries;
  if (engine_options.library) {
    try {
      libraries = prepare_sweep_libraries(rows, engine_options, console, talk, group);
    } catch (const EngineError& e) {
      error = e;
    }
    if (failed_everywhere(group, error, errors)) return 1;
  }
  const int threads = resolve_thread_count(engine_options.threads.value_or(1));
  bool failed = false;
  std::vector<std::size_t> to_run;
  std::string decisions;  // what this process decided, for the comparison between processes
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SweepRow& row = rows[i];
    if (!row.error.empty()) {
      if (first_process) errors.line(" " + printed(_("*** Error: %s; the row was skipped."), row.error.c_str()));
      failed = true;
      continue;
    }
    if (!row.seed) row.seed = engine_options.seed;
    const std::filesystem::path results = folder / results_file_name_text(row.conditions);
    const std::string mismatch =
        row_files_mismatch(row, folder, engine_options, row_options(row, engine_options, threads), libraries, i);
    if (mismatch.empty()) {
      if (talk) console.line("  " + printed(_("%s is there already, not run again"), row_label(row).c_str()));
      continue;
    }
    std::error_code ignored;
    if (talk && std::filesystem::is_regular_file(results, ignored)) {
      console.line("  " +
                   printed(_("%s is run again: %s"), row_label(row).c_str(), escaped_for_terminal(mismatch).c_str()));
    }
    to_run.push_back(i);
    decisions += std::to_string(i) + ' ';
  }
  // Every process must have read the same table and data files in the same folder, and
  // decided the same rows; the comparison also waits for every process's decisions, so
  // that no process finds files another has written meanwhile.
  if (group.size() > 1) {
    std::error_code ignored;
    std::string more = std::filesystem::current_path(ignored).string() + '\n' + decisions + '\n';
    // The estimator, and the seed of rows without their own.
    SweepRow without_seed;
    without_seed.seed = engine_options.seed;
    for (const std::string& line : run_description_lines(row_options(without_seed, engine_options, threads))) {
      more += line + '\n';
    }
    std::vector<std::filesystem::path> inputs = {table};
    for (const SweepRow& row : rows) {
      if (row.error.empty() && !row.conditions.spectrum_file.empty()) inputs.emplace_back(row.conditions.spectrum_file);
      if (row.error.empty() && !row.counters_file.empty()) inputs.emplace_back(row.counters_file);
    }
    if (!same_inputs_everywhere(group, inputs_read(inputs, more), table.filename().string(), errors)) return 1;
  }
  // Rows go to the processes in turn; on each, a seeded row runs on all its threads, and
  // rows of the fixed sequence run side by side, one per thread.
  std::vector<std::size_t> seeded;
  std::vector<std::size_t> fixed;
  for (std::size_t k = 0; k < to_run.size(); ++k) {
    if (static_cast<int>(k % static_cast<std::size_t>(group.size())) != group.rank()) continue;
    (rows[to_run[k]].seed || libraries.of(to_run[k]) != nullptr ? seeded : fixed).push_back(to_run[k]);
  }
  // A row that fails (its files cannot be written, a data file is bad) is reported with
  // its line and leaves no file behind; the other rows go on. Nothing may leave a row
  // unreported: the rows of the fixed sequence run in a parallel loop, which an exception
  // must not leave.
  auto run_row = [&](std::size_t index, const RunOptions& options) {
    const SweepRow& row = rows[index];
    const ResponseLibrary* library = libraries.of(index);
    const std::string name = results_file_name_text(row.conditions);
    const std::string where = " (sweep line " + std::to_string(row.line) + ")";
    // Files that cannot be replaced are found before the row runs.
    std::string failure = results_place_problem(folder / name);
    if (!failure.empty()) failure = InputError(table.filename().string(), row.line, failure).what();
    try {
      if (failure.empty()) {
        const CounterList counters = row_counters(row, engine_options);
        const auto setup = prepare_run(row.conditions, {}, counters);
        // A row the library does not reach after all (a spectrum file above its top) runs.
        const bool fold = library != nullptr && library_problem(*library, *setup).empty();
        const auto result =
            fold ? fold_run(*library, *setup, libraries.name_of(index)) : simulate_naming_material(*setup, options);
        const std::vector<std::string> run_lines = row_run_lines(row, engine_options, options, counters.size(),
                                                                 fold ? library : nullptr, libraries.name_of(index));
        // One write at a time: a write's clean-up on an interrupt knows the files of one write.
#pragma omp critical(run_files)
        {
          try {
            write_run_files(setup->conditions, folder / name, *result, run_lines);
          } catch (const std::exception& e) {
            failure = e.what() + where;
          }
        }
        if (failure.empty() && !engine_options.quiet) {
#pragma omp critical(sweep_console)
          console.line("  " + printed(_("%s written (%.1f s CPU)"), row_label(row).c_str(), result->cpu_seconds));
        }
      }
    } catch (const std::exception& e) {
      failure = e.what() + where;
    }
    if (!failure.empty()) {
#pragma omp critical(sweep_console)
      {
        errors.line(" " + printed(_("*** Error: %s; the row was skipped and left no file."), failure.c_str()));
        failed = true;
      }
    }
  };
  for (const std::size_t i : seeded) run_row(i, row_options(rows[i], engine_options, threads));
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
  for (std::size_t k = 0; k < fixed.size(); ++k) {
    run_row(fixed[k], row_options(rows[fixed[k]], engine_options, threads));
  }
  failed = group.first_failing_rank(failed) >= 0;
  if (first_process) {
    // Only rows whose files are whole and their own go into the summary.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SweepRow& row = rows[i];
      row.finished = row.error.empty() && row_files_mismatch(row, folder, engine_options,
                                                             row_options(row, engine_options, threads), libraries, i)
                                              .empty();
    }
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
