// The Python module drevik: the engine's run (prepare_run, simulate, the writers) and its
// files, as numpy arrays and pandas tables.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

#include "drevik_python.h"
#include "foundation/errors.h"
#include "io/run_conditions_file.h"
#include "io/spectrum_file.h"
#include "run/engine_options.h"
#include "run/failures.h"
#include "run/prepare_run.h"

namespace drevik::python {

namespace {

// The latest progress of a run, handed from the engine's threads to the waiting caller.
class ProgressMailbox {
 public:
  // Only the latest progress is kept; a newer one overwrites an older one not yet taken, so the
  // poller sees at most one per poll.
  void put(const RunProgress& progress) {
    const std::lock_guard lock(mutex_);
    latest_ = progress;
  }
  // Taking clears the mailbox, so the same progress is not reported twice; the result is empty
  // when nothing new has arrived.
  std::optional<RunProgress> take() {
    const std::lock_guard lock(mutex_);
    std::optional<RunProgress> taken = latest_;
    latest_.reset();
    return taken;
  }

 private:
  std::mutex mutex_;
  std::optional<RunProgress> latest_;
};

std::optional<std::uint64_t> seed_value(const py::object& seed) {
  if (seed.is_none()) return std::nullopt;
  const std::string problem =
      "seed: expected None or a whole number 0 to 2^64 - 1, found " + py::repr(seed).cast<std::string>();
  // bool is a subclass of int in Python, so it is refused explicitly; otherwise seed=True would
  // run as seed 1.
  if (!py::isinstance<py::int_>(seed) || py::isinstance<py::bool_>(seed)) throw py::value_error(problem);
  // Negative values and values of 2^64 or more make this set OverflowError; that error is cleared
  // and replaced by a ValueError with the accepted range.
  const unsigned long long value = PyLong_AsUnsignedLongLong(seed.ptr());
  if (PyErr_Occurred() != nullptr) {
    PyErr_Clear();
    throw py::value_error(problem);
  }
  return value;
}

int thread_count(const py::object& threads) {
  // "auto" becomes 0, the same count the engine reads as all cores.
  if (py::isinstance<py::str>(threads) && threads.cast<std::string>() == "auto") return 0;
  const std::string problem = "threads: expected a number of threads (0 or \"auto\": all cores), found " +
                              py::repr(threads).cast<std::string>();
  if (!py::isinstance<py::int_>(threads) || py::isinstance<py::bool_>(threads)) throw py::value_error(problem);
  const long value = PyLong_AsLong(threads.ptr());
  // Counts above 4096 are refused along with negative ones and ones too large for a long;
  // PyErr_Clear does nothing when no error is set.
  if (PyErr_Occurred() != nullptr || value < 0 || value > 4096) {
    PyErr_Clear();
    throw py::value_error(problem);
  }
  return static_cast<int>(value);
}

// The run options as the console forms them from --seed, --threads and --estimator: threads
// other than 1 without a seed run from seed 1, as --threads does.
RunOptions run_options(const py::object& seed, const py::object& threads, const std::string& estimator) {
  EngineOptions engine_options;
  engine_options.seed = seed_value(seed);
  const int count = thread_count(threads);
  // Only a count other than 1 is set, so the default threads=1 leaves the options as the console
  // forms them without --threads.
  if (count != 1) engine_options.threads = count;
  // "counting" keeps the engine's default estimator; any other string except "expected" is
  // refused.
  if (estimator == "expected") {
    engine_options.estimator = Estimator::expected;
  } else if (estimator != "counting") {
    throw py::value_error("estimator: expected \"counting\" or \"expected\", found \"" + estimator + "\"");
  }
  return run_options_from(engine_options);
}

// The incident spectrum a call asks for: the tube model of the conditions (spectrum None), a
// spectrum file (a path), or points (pairs of energy in keV and fluence per keV), checked here
// as the engine checks a file's lines.
struct IncidentSpectrum {
  RunConditions conditions;
  std::vector<SpectrumPoint> points;
};

IncidentSpectrum incident_spectrum_argument(const Conditions& conditions, const py::object& spectrum) {
  // The record is copied, so setting spectrum_file below leaves the caller's Conditions unchanged.
  IncidentSpectrum incident{conditions.record, {}};
  if (spectrum.is_none()) return incident;
  // A str or any object with __fspath__, such as a pathlib.Path, is taken as a spectrum file;
  // os.fspath turns it into a str.
  if (py::isinstance<py::str>(spectrum) || py::hasattr(spectrum, "__fspath__")) {
    incident.conditions.spectrum_file = py::module_::import("os").attr("fspath")(spectrum).cast<std::string>();
    return incident;
  }
  const std::string shape_problem =
      "spectrum: expected a path, or pairs of (energy in keV, fluence per keV) such as an array of shape (n, 2)";
  // forcecast converts lists, integer arrays and float32 arrays to C-ordered doubles.
  py::array_t<double, py::array::c_style | py::array::forcecast> pairs;
  try {
    pairs = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(spectrum);
  } catch (py::error_already_set&) {
    throw py::value_error(shape_problem);
  }
  // A null array means the conversion failed. A flat list of four numbers converts to a 1-D array
  // and is refused here, just like an (n, 3) array.
  if (!pairs || pairs.ndim() != 2 || pairs.shape(1) != 2) throw py::value_error(shape_problem);
  // at() checks its indices; each row becomes one point of (energy keV, fluence per keV).
  for (py::ssize_t i = 0; i < pairs.shape(0); ++i) incident.points.push_back({pairs.at(i, 0), pairs.at(i, 1)});
  try {
    check_spectrum_points(incident.points, "spectrum");
  } catch (const InputError& error) {
    const std::string where = error.line() > 0 ? " row " + std::to_string(error.line() - 1) : "";
    throw py::value_error("spectrum" + where + ": " + error.reason());
  }
  return incident;
}

Result run(const Conditions& conditions, const py::object& seed, const py::object& threads,
           const std::string& estimator, const py::object& counters, const py::object& spectrum,
           const py::object& progress) {
  // All arguments are parsed and checked here with the GIL held, so a bad argument raises before
  // the worker thread starts.
  const CounterList extra_counters = counters.is_none() ? CounterList{} : counters_argument(counters);
  const IncidentSpectrum incident = incident_spectrum_argument(conditions, spectrum);
  RunOptions options = run_options(seed, threads, estimator);
  // The run lines describe the run for its summaries, with the extra counters' lines added after
  // them.
  std::vector<std::string> run_lines = run_description_lines(options);
  for (std::string& line : counter_description_lines(EngineOptions{}, extra_counters.size())) {
    run_lines.push_back(std::move(line));
  }
  // stop lives on this frame and is reached by the engine through options.stop; run_interruptibly
  // sets it when Python raises.
  std::atomic<bool> stop{false};
  options.stop = &stop;
  const RunConditions& record = incident.conditions;
  ProgressMailbox mailbox;
  RunConditions run_conditions;
  std::unique_ptr<RunResult> run_result;
  RunFileTables tables;
  std::int64_t total_histories = 0;
  int bin_count = 0;
  run_interruptibly(
      [&] {
        // This lambda runs on the worker thread without the GIL and writes only C++ locals; they
        // are read here after run_interruptibly has joined that thread.
        const std::unique_ptr<RunSetup> setup = prepare_run(record, incident.points, extra_counters);
        total_histories = setup->total_histories;
        bin_count = setup->bin_count;
        run_conditions = setup->conditions;
        // The progress callback runs on the engine's threads and only stores into the mailbox
        // under its mutex; it never touches Python.
        run_result = simulate_naming_material(*setup, options, [&mailbox](const RunProgress& p) { mailbox.put(p); });
        tables = run_file_tables(run_conditions, *run_result, run_lines, results_file_name_text(record));
      },
      stop,
      [&] {
        // Polling runs on the calling thread with the GIL held; an exception from the user's
        // callback stops the run and is raised.
        if (progress.is_none()) return;
        if (const std::optional<RunProgress> latest = mailbox.take()) progress(*latest);
      });
  // Reached only when the run ended normally. The final call reports every bin and history done,
  // so the callback sees a fraction of 1.0 even if the run finished between polls.
  if (!progress.is_none()) progress(RunProgress{bin_count, bin_count, total_histories, total_histories});
  // stop is about to go out of scope while options is copied into the Result, so the pointer is
  // cleared first.
  options.stop = nullptr;
  Result result = result_from_tables(tables, results_file_name_text(record));
  add_counter_tables(result, run_conditions, *run_result, run_lines, results_file_name_text(record));
  result.run_lines = run_lines;
  result.conditions = conditions;
  // record holds the incident conditions, so spectrum_file is set only when the caller passed a
  // path.
  if (!record.spectrum_file.empty()) result.spectrum_file = py::str(record.spectrum_file);
  result.run_conditions = run_conditions;
  result.run_result = std::move(run_result);
  result.options = options;
  return result;
}

Result read(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overload does not throw; an error while checking counts as no file.
  if (!std::filesystem::exists(path, error)) {
    errno = ENOENT;
    // This raises Python's FileNotFoundError with ENOENT and the file name, in the form Python's
    // own file calls use.
    PyErr_SetFromErrnoWithFilename(PyExc_FileNotFoundError, path.c_str());
    throw py::error_already_set();
  }
  RunFileTables tables;
  {
    const py::gil_scoped_release release;
    // Reading and parsing the files needs no Python objects, so it runs without the GIL.
    tables = read_run_files(path);
  }
  std::string name = path.filename().string();
  // A file name longer than the results name field would fail the check when the conditions are
  // rebuilt, so "run1.csv" is used in its place.
  if (name.size() > static_cast<std::size_t>(kResultsNameBytes)) name = "run1.csv";
  Result result = result_from_tables(tables, name);
  result.path = py::str(path.string());
  return result;
}

py::object incident_spectrum(const Conditions& conditions, const py::object& spectrum) {
  const std::unique_ptr<RunSetup> setup = prepared_setup(conditions, spectrum);
  // The set-up's per-bin vectors are indexed by bin number from 1, so row n of the table is bin n
  // + 1.
  const auto bins = static_cast<py::ssize_t>(setup->bin_count);
  py::array_t<double> energy(bins), share(bins), fluence(bins);
  py::array_t<std::int64_t> histories(bins);
  for (py::ssize_t n = 0; n < bins; ++n) {
    const int bin = static_cast<int>(n) + 1;
    energy.mutable_at(n) = common::bin_energy_kev(bin);
    share.mutable_at(n) = setup->incident_spectrum[static_cast<std::size_t>(bin)];
    // For example, a share of 0.01 with 1e6 photons per cm2 over a 0.5 keV bin gives 0.01 × 1e6 /
    // 0.5 = 20000 photons per cm2 per keV.
    fluence.mutable_at(n) =
        share.at(n) * static_cast<double>(setup->conditions.photons_per_cm2) / common::kEnergyBinWidthKev;
    histories.mutable_at(n) = setup->bin_histories[static_cast<std::size_t>(bin)];
  }
  using namespace pybind11::literals;
  return table_from_columns(py::dict("energy_kev"_a = energy, "photon_share"_a = share,
                                     "photons_per_cm2_per_kev"_a = fluence, "histories"_a = histories));
}

py::object beam_quality(const Conditions& conditions, const py::object& spectrum) {
  const std::unique_ptr<RunSetup> setup = prepared_setup(conditions, spectrum);
  const BeamQuality beam = setup_beam_quality(*setup);
  common::BeamFileTable table;
  // The order must match common::kBeamQuantities, because beam_table labels row q with the q-th
  // quantity; these seven values fill its first seven rows.
  const double values[] = {
      beam.hvl1_al_mm,      beam.hvl2_al_mm,           beam.homogeneity_coefficient,  beam.hvl1_cu_mm,
      beam.mean_energy_kev, beam.effective_energy_kev, beam.air_kerma_free_in_air_ugy};
  for (std::size_t q = 0; q < std::size(values); ++q) {
    table.value[q] = values[q];
    table.sd[q] = 0.0;  // exact: no transport
  }
  return beam_table(table, std::size(values));
}

constexpr const char* kModuleDoc = R"(Monte Carlo spectra of diagnostic X-ray photons in a water or soft-tissue phantom.

The engine of Drevik as a Python module: the same run as the console program (the same
set-up, transport and writers), its numbers as numpy arrays and pandas tables.

    import drevik
    c = drevik.Conditions(tube_voltage_kv=80, photons_per_cm2=1e4)
    r = drevik.run(c, seed=1, threads="auto")
    counts, sd = r.spectrum(10, "scatter")     # the 10 cm counter's scattered photons per bin
    r.summary                                  # per depth: counts, scatter-to-primary, mean keV
    r.write("run80.csv")                       # the engine's files, as the console writes them
    drevik.read("run1.csv")                    # a results file and its companions

Data files (MUs_202202.data, water.dat, ICRUSoft.dat) are taken from the working folder,
else from the installed copy, as the engine does.)";

constexpr const char* kRunDoc =
    R"(Runs a simulation of the conditions, as the console engine does, and returns its Result:
per 0.5 keV energy bin (labelled with its upper edge, keV) the photon flights through each
of the six counters (spheres 1 cm across on the beam axis at 0, 2, 5, 10, 15 and 20 cm),
primary, scatter and total, and the source photons entering within 0.5 cm of the axis,
each with its standard uncertainty; the per-depth summary (counts, scatter-to-primary,
mean energies, air kerma and dose) and the beam's quality. Nothing is written: call
Result.write() for the engine's files.

seed       None: the fixed lagged-Fibonacci sequence, so the same conditions give the same
           numbers as the interactive run. A whole number 0 to 2^64 - 1: counter-based
           streams; each energy bin's histories are cut into blocks of 65536, block b
           drawing from the Philox4x32-10 stream (Random123; Salmon et al., SC11, 2011)
           keyed by the seed with the counter (b, draw number). The same seed gives the
           same numbers whatever the number of threads; different seeds independent ones.
threads    worker threads of a seeded run (0 or "auto": all cores); the numbers do not
           depend on it. Without a seed, threads other than 1 run from seed 1, as the
           console's --threads does.
estimator  "counting": the flights that happen to pass through a counter. "expected": the
           expected number of crossings of every history (exact primaries, next-event
           scatter, collisions in and near the balls by their probability): the same
           quantity with far less noise at depth, about six times the CPU per history.
counters   None: the six counters only. Counters besides them, anywhere in the phantom
           or centred on its entrance surface: a list of (name, x_cm, y_cm, depth_cm) or
           (name, x_cm, y_cm, depth_cm, radius_cm) tuples (radius 0.5 cm when left out),
           or a pandas DataFrame (or dict of columns) name, x_cm, y_cm, depth_cm and
           optionally radius_cm; checked as the console's --counters file (ValueError).
           Their numbers are in Result.counters and Result.counter_spectra.
spectrum   None: the tube model of the conditions. A path: a spectrum file, as the
           console's --spectrum reads it ('#' comment lines, then lines of the energy in
           keV and the fluence per keV, any scale). Or pairs (energy keV, fluence per keV),
           such as an array of shape (n, 2): checked and shared out over the 0.5 keV source
           bins by the engine's own rebinning (a piecewise-linear density integrated over
           each bin). The spectrum then takes the place of the tube model: the run reaches
           up to the top of its highest bin with photons, and the target angle, filters,
           formula and rectification are not applied.
progress   None, or a callable taking a drevik.Progress (bin, bin_count, histories_done,
           histories_total, fraction), called from this thread while the run goes on
           and once at its end; an exception it raises stops the run and is raised.

The run goes on in a thread of its own, without the GIL. Ctrl+C (or a Jupyter interrupt)
stops it within about a second and raises KeyboardInterrupt; nothing is written. Bad
conditions or data files raise ValueError naming the file and the line.

Same numbers as the console: for the same conditions, seed and estimator, the arrays equal
the files of `Drevik --seed N --threads T --estimator E`, value for value.)";

constexpr const char* kReadDoc =
    R"(Reads a results file (ten condition lines, the heading line, rows of twenty numbers, as the
engine writes it and the viewer reads it) and, where they are beside it, its _sigma.csv,
_summary.csv and _beam.csv, into a Result. Only regular files of at most 4 MB are read. FileNotFoundError
when there is no such file; ValueError naming the file and the line when one is not what
its kind must be.)";

constexpr const char* kIncidentSpectrumDoc =
    R"(The spectrum a run of the conditions sends onto the phantom, without transport (spectrum as
for run(): None for the tube model, a spectrum file or pairs): per 0.5 keV source bin
(energy_kev, its label, keV) the share of the field's photons (photon_share, summing to 1),
that share as photons per cm2 per keV at the surface (photons_per_cm2_per_kev = photon_share
x photons_per_cm2 / 0.5 keV) and the histories a run starts in the bin. A pandas DataFrame,
or a dict of arrays without pandas.)";

constexpr const char* kBeamQualityDoc =
    R"(The quality of the incident beam, without transport, as a run's _beam.csv states it: a table
of quantity, value, sd (0: exact) and unit for hvl1_al and hvl2_al (first and second
half-value layers, mm Al), homogeneity_coefficient (HVL1 / HVL2), hvl1_cu (mm Cu),
mean_energy and effective_energy (keV) and air_kerma_free_in_air (microgray, on the axis at
the entrance surface, of the histories a run starts). Narrow-beam half-value layers weighted
by air kerma. The backscatter factor needs the transport: see Result.beam. spectrum as for
run().)";

}  // namespace

// The spectrum argument is read while the GIL is held; only prepare_run, which needs no Python
// objects, runs without it.
std::unique_ptr<RunSetup> prepared_setup(const Conditions& conditions, const py::object& spectrum,
                                         const CounterList& extra_counters) {
  const IncidentSpectrum incident = incident_spectrum_argument(conditions, spectrum);
  const py::gil_scoped_release release;
  return prepare_run(incident.conditions, incident.points, extra_counters);
}

}  // namespace drevik::python

PYBIND11_MODULE(drevik, module) {
  using namespace drevik;
  using namespace drevik::python;
  module.doc() = kModuleDoc;
  module.attr("__version__") = DREVIK_VERSION;
  // Exceptions of other types propagate out of this translator to pybind11's own translators.
  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const WriteError& error) {
      PyErr_SetString(PyExc_OSError, error.what());
    } catch (const InputError& error) {
      PyErr_SetString(PyExc_ValueError, error.what());
    } catch (const RunStopped& error) {
      // RunStopped, which the engine throws once stop is set, is raised in Python as
      // KeyboardInterrupt.
      PyErr_SetString(PyExc_KeyboardInterrupt, error.what());
    }
  });
  // The classes are registered before the functions that take or return them, so pybind11 can name
  // them in those functions' signatures.
  bind_conditions(module);
  bind_result(module);
  bind_library(module);
  py::class_<RunProgress>(module, "Progress", "How far a run has come: the source bin running, and the histories done.")
      .def_readonly("bin", &RunProgress::bin)
      .def_readonly("bin_count", &RunProgress::bin_count)
      .def_readonly("histories_done", &RunProgress::histories_done)
      .def_readonly("histories_total", &RunProgress::histories_total)
      .def_property_readonly("fraction",
                             [](const RunProgress& p) {
                               // When histories_total is 0 the fraction is 1.0, which avoids a
                               // division by zero.
                               return p.histories_total > 0 ? static_cast<double>(p.histories_done) /
                                                                  static_cast<double>(p.histories_total)
                                                            : 1.0;
                             })
      .def("__repr__", [](const RunProgress& p) {
        return "<drevik.Progress bin " + std::to_string(p.bin) + "/" + std::to_string(p.bin_count) + ", " +
               std::to_string(p.histories_done) + "/" + std::to_string(p.histories_total) + " histories>";
      });
  // The defaults, one thread and the counting estimator, match the console run without --threads
  // or --estimator.
  module.def("run", &drevik::python::run, kRunDoc, py::arg("conditions"), py::kw_only(), py::arg("seed") = py::none(),
             py::arg("threads") = 1, py::arg("estimator") = "counting", py::arg("counters") = py::none(),
             py::arg("spectrum") = py::none(), py::arg("progress") = py::none());
  module.def("read", &drevik::python::read, kReadDoc, py::arg("path"));
  module.def("incident_spectrum", &drevik::python::incident_spectrum, kIncidentSpectrumDoc, py::arg("conditions"),
             py::kw_only(), py::arg("spectrum") = py::none());
  module.def("beam_quality", &drevik::python::beam_quality, kBeamQualityDoc, py::arg("conditions"), py::kw_only(),
             py::arg("spectrum") = py::none());
}
