// The Python module's pieces: conversions between Python values and the engine's records,
// and a run of the engine that Python can interrupt. Nothing here computes: every number
// comes from the engine library, its writers' texts and the shared readers.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "beam_file.h"
#include "foundation/run_conditions.h"
#include "io/results_files.h"
#include "run/simulate.h"
#include "transport/counter_set.h"

namespace drevik::python {

namespace py = pybind11;

// --- conditions.cpp ---

// A run's conditions as Python sees them: the engine's record, checked by the engine.
struct Conditions {
  RunConditions record;
};

// Conditions from keyword values (the sweep table's column names), checked as B2F.dat is;
// a bad value raises ValueError naming the keyword, with the engine's message.
Conditions make_conditions(double tube_voltage_kv, double target_angle_deg, double inherent_filtration_mm,
                           double al_filter_mm, double cu_filter_mm, double field_diameter_cm, double photons_per_cm2,
                           int formula_code, int rectification_code, int phantom_code, const std::string& results_name);

// The eleven values by keyword, each number as the shortest decimal of the engine's value.
py::dict conditions_values(const Conditions& conditions);

// A Python text from bytes of a file (UTF-8; bytes that are not become U+FFFD).
py::str text_from_bytes(const std::string& bytes);

void bind_conditions(py::module_& module);

// The counters of counters=: a list of (name, x_cm, y_cm, depth_cm[, radius_cm]) tuples, or a
// table (a pandas DataFrame or a dict of columns) with the columns name, x_cm, y_cm, depth_cm
// and optionally radius_cm. Checked as a counter file is; ValueError naming the row otherwise.
CounterList counters_argument(const py::object& counters);

// --- interruptible_run.cpp ---

// Runs work on a thread of its own while the calling thread waits without the GIL. Every
// poll interval the caller takes the GIL, lets Python handle its signals (Ctrl+C raises
// KeyboardInterrupt there) and calls poll(); a Python exception from either sets stop,
// waits for work to end (it throws RunStopped soon) and is raised. An exception of work
// itself is rethrown.
void run_interruptibly(const std::function<void()>& work, std::atomic<bool>& stop, const std::function<void()>& poll);

// --- result.cpp ---

// A run's numbers as the engine's files hold them, as numpy arrays and tables.
struct Result {
  // Empty when read condition lines do not state valid tube-model conditions.
  std::optional<Conditions> conditions;
  py::object spectrum_file;  // the spectrum file the lines name (a run's: its path), or None
  py::list condition_lines;
  py::object energies_kev;  // bin labels (upper edges), keV
  py::object incident, incident_sd;
  py::object counts, counts_sd;  // [depth index, kind, bin]
  py::object summary;            // pandas DataFrame or dict of arrays; None without a summary
  py::object beam;               // the beam file's table; None without one
  // The extra counters' summary (one row per counter) and spectra (long form); None without
  // extra counters.
  py::object counters, counter_spectra;
  py::list notes;  // the summary's '#' lines
  py::object histories, cpu_seconds;
  py::object path;  // the results file read or last written; None
  // Only a run's result can write its files: its set-up's conditions, result and options.
  RunConditions run_conditions;
  std::shared_ptr<const RunResult> run_result;
  RunOptions options;
  std::vector<std::string> run_lines;  // how it was run, for its summaries
};

// The result of tables read from files or made from a run's texts; results_name goes into
// the conditions the condition lines state.
Result result_from_tables(const RunFileTables& tables, const std::string& results_name);

// The tables of the extra counters' files write_run_files would write for the run: their
// summary and their spectra, read from the texts by the shared reader and as comma fields.
void add_counter_tables(Result& result, const RunConditions& conditions, const RunResult& run_result,
                        const std::vector<std::string>& run_lines, const std::string& results_name);

// A table (pandas DataFrame when pandas imports, else a dict) from named columns.
py::object table_from_columns(const py::dict& columns);

// The beam quantities (common::kBeamQuantities) as a table like the beam file's: quantity,
// value, sd, unit; the first `rows` quantities only.
py::object beam_table(const common::BeamFileTable& beam, std::size_t rows);

void bind_result(py::module_& module);

// --- library.cpp ---

// The set-up of conditions, a spectrum argument (None, a path or pairs, as run() takes it) and
// extra counters, made without the GIL.
std::unique_ptr<RunSetup> prepared_setup(const Conditions& conditions, const py::object& spectrum,
                                         const CounterList& extra_counters = {});

// Response libraries: drevik.Library and drevik.fold.
void bind_library(py::module_& module);

}  // namespace drevik::python
