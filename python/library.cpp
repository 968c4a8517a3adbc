// Response libraries from Python: a library read once, and beams folded from it in
// milliseconds, as `Drevik --library FILE` folds them.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <memory>

#include "drevik_python.h"
#include "foundation/errors.h"
#include "io/library_file.h"
#include "io/run_conditions_file.h"
#include "run/engine_options.h"
#include "run/library_run.h"

namespace drevik::python {

namespace {

// The library is held as a shared pointer to const, so a Result folded from it can keep the data
// it was folded from. The path is kept for repr and for the run description lines.
struct Library {
  std::shared_ptr<const ResponseLibrary> library;
  std::string path;
};

Library load_library(const std::filesystem::path& path) {
  Library loaded;
  loaded.path = path.string();
  // The GIL is released while the file is read and checked, so other Python threads can run;
  // nothing after this touches Python objects.
  const py::gil_scoped_release release;
  auto library = std::make_shared<ResponseLibrary>(read_library_file(path));
  const std::string problem = library_problem(*library);
  if (!problem.empty()) throw InputError(loaded.path, 0, "the response library " + problem);
  loaded.library = std::move(library);
  return loaded;
}

Result fold(const Library& library, const Conditions& conditions, const py::object& spectrum,
            const py::object& counters) {
  // Counters are converted and checked first, with the GIL held, because they are Python objects;
  // a bad counter raises before any work starts.
  const CounterList extra_counters = counters.is_none() ? CounterList{} : counters_argument(counters);
  // prepared_setup reads the spectrum argument with the GIL, then releases it for the set-up.
  const std::unique_ptr<RunSetup> setup = prepared_setup(conditions, spectrum, extra_counters);
  const std::string results_name = results_file_name_text(conditions.record);
  std::shared_ptr<const RunResult> folded;
  std::vector<std::string> run_lines;
  RunFileTables tables;
  {
    // Folding, the description lines and the tables need only C++ values, so all of them run
    // without the GIL.
    const py::gil_scoped_release release;
    folded = fold_run(*library.library, *setup, library.path);
    run_lines = library_description_lines(*library.library, library.path);
    for (std::string& line : counter_description_lines(EngineOptions{}, extra_counters.size()))
      run_lines.push_back(std::move(line));
    // The tables come from the same texts the run's files would hold, so a folded Result reads
    // like a run's.
    tables = run_file_tables(setup->conditions, *folded, run_lines, results_name);
  }
  Result result = result_from_tables(tables, results_name);
  add_counter_tables(result, setup->conditions, *folded, run_lines, results_name);
  result.conditions = conditions;
  // spectrum_file is set only when the caller passed a spectrum and the set-up names a file; a
  // fold from the tube model or from pairs keeps the Result's default.
  if (!setup->conditions.spectrum_file.empty() && !spectrum.is_none())
    result.spectrum_file = py::str(setup->conditions.spectrum_file);
  result.run_conditions = setup->conditions;
  result.run_result = std::move(folded);
  // A fold's scores are expected-value means, so the Result records the expected estimator for
  // write().
  result.options.estimator = Estimator::expected;
  result.run_lines = run_lines;
  return result;
}

constexpr const char* kLibraryDoc =
    R"(A response library (an HDF5 file written by `Drevik --library FILE`): for one phantom, field
and counter set, every source bin's mean expected-value score per history and its variance.
Read once; fold() then gives any beam's Result in milliseconds. ValueError when the file is
no library, or was made by another engine version or from other data files.)";

constexpr const char* kFoldDoc =
    R"(The Result of a beam folded from a response library, as `Drevik --library FILE` gives it:
per source bin the beam's histories times the library's mean per history, the variance the
sum of the squared histories times the library's variance of the mean. spectrum as for
run(): None for the tube model of the conditions, a spectrum file, or an array of pairs
(energy keV, fluence per keV) of shape (n, 2); counters as for run(), the library's own
(a library is built for one counter set). ValueError when the library does not fit the
conditions (field, phantom, counters, source energies).)";

}  // namespace

void bind_library(py::module_& module) {
  py::class_<Library>(module, "Library", kLibraryDoc)
      .def(py::init(&load_library), py::arg("path"))
      .def_property_readonly("path", [](const Library& l) { return l.path; })
      .def_property_readonly("seed", [](const Library& l) { return l.library->provenance.seed; })
      .def_property_readonly("engine_version", [](const Library& l) { return l.library->provenance.engine_version; })
      .def_property_readonly("field_diameter_cm",
                             [](const Library& l) { return l.library->geometry.field_diameter_cm; })
      .def_property_readonly("phantom_code", [](const Library& l) { return l.library->geometry.phantom_code; })
      .def_property_readonly("top_energy_kev", [](const Library& l) { return l.library->top_energy_kev(); })
      .def_property_readonly("histories",
                             [](const Library& l) {
                               const auto& h = l.library->histories;
                               // Element 0 is skipped, so the array starts at the first source
                               // bin; with no base object given, pybind11 copies the data into the
                               // new array.
                               return py::array_t<std::int64_t>(static_cast<py::ssize_t>(h.size() - 1), h.data() + 1);
                             })
      .def("fold", &fold, kFoldDoc, py::arg("conditions"), py::kw_only(), py::arg("spectrum") = py::none(),
           py::arg("counters") = py::none())
      .def("__repr__", [](const Library& l) {
        return "<drevik.Library " + l.path + ", seed " + std::to_string(l.library->provenance.seed) + ">";
      });
  module.def(
      "fold",
      [](const Library& library, const Conditions& conditions, const py::object& spectrum, const py::object& counters) {
        // drevik.fold(library, conditions, ...) delegates to the same fold as
        // library.fold(conditions, ...), so both give the same Result.
        return fold(library, conditions, spectrum, counters);
      },
      kFoldDoc, py::arg("library"), py::arg("conditions"), py::kw_only(), py::arg("spectrum") = py::none(),
      py::arg("counters") = py::none());
}

}  // namespace drevik::python
