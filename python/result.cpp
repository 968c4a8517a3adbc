/*
 * Turns the tables parsed from a run's files into the Python `Result` object and exposes that
 * object to Python. `result_from_tables` converts the results, sigma, summary and beam tables into
 * numpy arrays, lists and tables. `add_counter_tables` then fills the two counter tables of a run
 * that had extra counters. Every table goes through `table_from_columns`, which gives a pandas
 * DataFrame when pandas imports and a plain dict of columns otherwise. `bind_result` makes the
 * fields read-only in Python and adds `spectrum`, `write` and `__repr__`; `write` works only for a
 * `Result` that holds a `run_result` and records the path it wrote.
 */
#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "drevik_python.h"
#include "io/run_conditions_file.h"
#include "summary_file.h"

namespace drevik::python {

namespace {

// The order is the kind index k: `index_of_kind`, the `kinds` property and the column formula in
// `counter_fields` all rely on primary=0, scatter=1, total=2.
constexpr const char* kKindNames[] = {"primary", "scatter", "total"};

// One field of every row of a results table (0 the energy, 1 the incident column) as an array.
py::array_t<double> row_field(const common::ResultsFileTable& table, int field) {
  // One element per row, so an empty table gives a zero-length array; `field` is not checked
  // against the row's width.
  py::array_t<double> values(static_cast<py::ssize_t>(table.rows.size()));
  auto out = values.mutable_unchecked<1>();
  for (std::size_t n = 0; n < table.rows.size(); ++n)
    out(static_cast<py::ssize_t>(n)) = table.rows[n][static_cast<std::size_t>(field)];
  return values;
}

// The counter columns as one array [depth index, kind, bin].
py::array_t<double> counter_fields(const common::ResultsFileTable& table) {
  // Each row holds the energy and the incident count, then three columns per depth, one per kind.
  // So the column is 2 + 3*d + k; for example, depth index 2 with scatter (k=1) reads column 2 + 6
  // + 1 = 9.
  const auto bins = static_cast<py::ssize_t>(table.rows.size());
  py::array_t<double> values(
      {static_cast<py::ssize_t>(common::kDepthCount), static_cast<py::ssize_t>(common::kTallyKindCount), bins});
  auto out = values.mutable_unchecked<3>();
  for (py::ssize_t d = 0; d < common::kDepthCount; ++d) {
    for (py::ssize_t k = 0; k < common::kTallyKindCount; ++k) {
      for (py::ssize_t n = 0; n < bins; ++n) {
        out(d, k, n) = table.rows[static_cast<std::size_t>(n)][static_cast<std::size_t>(2 + 3 * d + k)];
      }
    }
  }
  return values;
}

// Each column becomes a float array keyed by its decoded name, so the number of columns and their
// order follow the summary file.
py::object summary_table(const common::SummaryFileTable& summary) {
  py::dict columns;
  for (std::size_t c = 0; c < summary.columns.size(); ++c) {
    py::array_t<double> values(static_cast<py::ssize_t>(summary.rows.size()));
    auto out = values.mutable_unchecked<1>();
    for (std::size_t r = 0; r < summary.rows.size(); ++r) {
      const std::optional<double>& value = summary.rows[r][c];
      // A cell the file left empty becomes NaN, because a float array cannot hold None.
      out(static_cast<py::ssize_t>(r)) = value ? *value : std::nan("");
    }
    columns[text_from_bytes(summary.columns[c])] = values;
  }
  return table_from_columns(columns);
}

// A counters' summary as a table: the counters' names, then every other column.
py::object counters_summary_table(const common::SummaryFileTable& summary) {
  // Column 0 is not copied as numbers; the row names take its place under the first counter-place
  // heading, and the loop below starts at column 1.
  py::dict columns;
  py::list names;
  for (const std::string& name : summary.row_names) names.append(text_from_bytes(name));
  columns[py::str(std::string(common::kCounterPlaceColumns[0]))] = names;
  for (std::size_t c = 1; c < summary.columns.size(); ++c) {
    py::array_t<double> values(static_cast<py::ssize_t>(summary.rows.size()));
    for (std::size_t r = 0; r < summary.rows.size(); ++r) {
      values.mutable_at(static_cast<py::ssize_t>(r)) = summary.rows[r][c].value_or(std::nan(""));
    }
    columns[text_from_bytes(summary.columns[c])] = values;
  }
  return table_from_columns(columns);
}

// The counters' spectra in long form as a table: the counter's name, then numbers.
py::object counter_spectra_table(std::string_view text) {
  // Parses CSV text: the first line is the heading and is skipped, and any line whose field count
  // differs from the expected width (a blank line, for example) is dropped. `std::stod` throws on
  // a field that is not a number, which ends the whole parse.
  const std::size_t width = common::kCounterSpectraColumns.size();
  py::list names;
  // `numbers[0]` stays empty, because column 0 holds names, which go into `names` instead.
  std::vector<std::vector<double>> numbers(width);
  bool heading = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline consumes the rest, leaving `text` empty so the loop ends; a
    // trailing newline adds no empty line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (heading) {
      heading = false;
      continue;
    }
    const std::vector<std::string_view> fields = common::comma_separated_fields(line);
    if (fields.size() != width) continue;
    names.append(text_from_bytes(std::string(fields[0])));
    for (std::size_t c = 1; c < width; ++c) numbers[c].push_back(std::stod(std::string(fields[c])));
  }
  py::dict columns;
  columns[py::str(std::string(common::kCounterSpectraColumns[0]))] = names;
  for (std::size_t c = 1; c < width; ++c) {
    // No base object is passed, so pybind11 copies the vector's numbers into a new array and the
    // local vectors may be freed.
    columns[py::str(std::string(common::kCounterSpectraColumns[c]))] =
        py::array_t<double>(static_cast<py::ssize_t>(numbers[c].size()), numbers[c].data());
  }
  return table_from_columns(columns);
}

// A number of a summary's '#' line "key: number", or None.
template <class Number>
py::object comment_number(const common::SummaryFileTable& summary, std::string_view key) {
  // Gives None both when the key is missing and when its text is not wholly one number. For
  // example, "12abc" parses 12 but stops early, so the end check rejects it. For `long long`,
  // "1e6" is rejected in the same way.
  const std::optional<std::string> text = summary.comment_value(key);
  if (!text) return py::none();
  Number value{};
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return py::none();
  return py::cast(value);
}

// The views point into `table.condition_lines`, so the table must stay alive while they are read.
common::StatedConditions stated(const common::ResultsFileTable& table) {
  std::array<std::string_view, common::kConditionLineCount> lines;
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = table.condition_lines[i];
  return common::read_condition_lines(lines);
}

// The tube-model conditions the ten lines state, when they state valid ones.
std::optional<Conditions> stated_conditions(const common::StatedConditions& s, const std::string& results_name) {
  // Conditions are made only when every line was stated and the spectrum came from the tube model.
  // A `ValueError` from `make_conditions` (out-of-range values) becomes nullopt, so such a file
  // still loads, with `conditions` set to None.
  if (!s.complete() || s.spectrum_file) return std::nullopt;
  try {
    return make_conditions(*s.tube_voltage_kv, *s.target_angle_deg, *s.inherent_filtration_mm, *s.al_filter_mm,
                           *s.cu_filter_mm, *s.field_diameter_cm, *s.photons_per_cm2, *s.formula_code,
                           *s.rectification_code, *s.phantom_code, results_name);
  } catch (const py::value_error&) {
    return std::nullopt;
  }
}

// The match is exact floating-point equality: 10.0 gives index 3 of the listed depths, while
// 10.0000001 raises `ValueError`.
int index_of_depth(double depth_cm) {
  for (std::size_t d = 0; d < common::kDepthsCm.size(); ++d) {
    if (common::kDepthsCm[d] == depth_cm) return static_cast<int>(d);
  }
  throw py::value_error("depth_cm: no counter at " + py::repr(py::float_(depth_cm)).cast<std::string>() +
                        " cm (the counters are at 0, 2, 5, 10, 15 and 20 cm)");
}

// The match is case-sensitive, so "Total" raises `ValueError`.
int index_of_kind(const std::string& kind) {
  for (int k = 0; k < common::kTallyKindCount; ++k) {
    if (kind == kKindNames[k]) return k;
  }
  throw py::value_error("kind: expected \"primary\", \"scatter\" or \"total\", found \"" + kind + "\"");
}

py::tuple spectrum(const Result& result, double depth_cm, const std::string& kind) {
  const int d = index_of_depth(depth_cm);
  const int k = index_of_kind(kind);
  // Indexing with (d, k) leaves a one-dimensional slice over the energy bins. An absent array
  // (`counts_sd` for a file without sigma) gives None instead of raising.
  auto part = [d, k](const py::object& array) -> py::object {
    if (array.is_none()) return py::none();
    return array[py::make_tuple(d, k)];
  };
  return py::make_tuple(part(result.counts), part(result.counts_sd));
}

std::string write_files(Result& result, const std::optional<std::filesystem::path>& name) {
  // A `Result` read from files has no `run_result`, so there is nothing to write from.
  if (!result.run_result) {
    throw py::value_error("this result was read from files: only the result of drevik.run() writes files");
  }
  const RunConditions& conditions = result.run_conditions;
  // Without a name, the file name is derived from the run's conditions; a relative path resolves
  // against the working folder.
  const std::filesystem::path file = name.value_or(results_file_name_text(conditions));
  {
    // Other Python threads may run while the files are written, so nothing inside this block may
    // touch Python objects. If `write_run_files` throws, the release object reacquires the GIL as
    // it unwinds.
    const py::gil_scoped_release release;
    write_run_files(conditions, file, *result.run_result, result.run_lines);
  }
  // `path` changes only after a successful write; when writing throws, it keeps its previous
  // value.
  result.path = py::str(file.string());
  return file.string();
}

std::string result_repr(const Result& result) {
  std::string text = "<drevik.Result";
  // The voltage part appears only when conditions exist; without them the text reads
  // "<drevik.Result, N bins", with the comma straight after the name.
  if (result.conditions) {
    text += " " + py::repr(conditions_values(*result.conditions)["tube_voltage_kv"]).cast<std::string>() + " kV";
  }
  text += ", " + std::to_string(py::len(result.energies_kev)) + " bins";
  if (!result.histories.is_none()) text += ", " + py::str(result.histories).cast<std::string>() + " histories";
  if (!result.path.is_none()) text += ", " + py::str(result.path).cast<std::string>();
  return text + ">";
}

constexpr const char* kResultDoc =
    R"(A run's numbers, exactly as the engine's files hold them (drevik.run() and drevik.read()
give the same thing for the same files).

    conditions       the Conditions (from a file: those its ten condition lines state, or
                     None when they do not state valid ones or the spectrum came from a file)
    spectrum_file    the spectrum file that took the tube model's place (a file read: the name
                     its condition lines give), or None
    condition_lines  the results file's ten condition lines
    energies_kev     per energy bin, its label: the upper edge of the 0.5 keV bin, keV
    incident         per bin, the source photons entering the phantom within 0.5 cm of the
                     axis (a count)
    counts           [depth index, kind, bin]: the photon flights through the counter (a
                     sphere 1 cm across on the beam axis) at depths_cm[depth index], of kind
                     kinds[kind] (primary, scatter, total); counts, not divided by an area or
                     by the number of photons. With the expected estimator, whole numbers
                     rounded as in the results file.
    incident_sd, counts_sd  one standard uncertainty of each (the _sigma.csv file, six
                     significant digits); None for a file without one
    depths_cm        0, 2, 5, 10, 15, 20
    kinds            ("primary", "scatter", "total")
    summary          the per-depth summary (_summary.csv): a pandas DataFrame with its
                     columns (primary, scatter, total, scatter_to_primary, mean_kev_*, and in
                     microgray air_kerma_*_ugy, dose_*_ugy, kerma_scatter_to_primary, each
                     with its _sd), or a dict of arrays without
                     pandas; None without one
    beam             the incident beam's quality (_beam.csv): a table of quantity, value, sd
                     and unit: hvl1_al, hvl2_al (mm Al), homogeneity_coefficient, hvl1_cu
                     (mm Cu), mean_energy, effective_energy (keV), air_kerma_free_in_air (uGy,
                     at the surface on the axis), backscatter_factor; None without one
    counters         a run's counters of counters= (_counters_summary.csv): one row per
                     counter, its name, x_cm, y_cm, depth_cm, radius_cm, then the summary's
                     columns; None without them (and for a result read from files)
    counter_spectra  their spectra in long form (_counters.csv): counter, x_cm, y_cm,
                     depth_cm, kev, primary, primary_sd, scatter, scatter_sd, total, total_sd
    notes            the summary's '#' lines: the conditions, histories, CPU seconds, the
                     random numbers, the estimator, the units
    histories, cpu_seconds  from the summary (None without one)
    path             the results file read or last written, or None

spectrum(depth_cm, kind="total") gives (counts, sd) of one counter; write(name=None) writes
the run's files.)";

}  // namespace

// Only an `ImportError` falls back to returning the dict; any other failure of pandas propagates
// to the caller.
py::object table_from_columns(const py::dict& columns) {
  try {
    return py::module_::import("pandas").attr("DataFrame")(columns);
  } catch (py::error_already_set& error) {
    if (!error.matches(PyExc_ImportError)) throw;
    return std::move(columns);
  }
}

void add_counter_tables(Result& result, const RunConditions& conditions, const RunResult& run_result,
                        const std::vector<std::string>& run_lines, const std::string& results_name) {
  // Without extra counters, `counters` and `counter_spectra` keep what `result_from_tables` set
  // (None).
  if (run_result.extra_counters.empty()) return;
  // The summary text is built and then parsed back, so the table shows the same numbers as the
  // written file. When parsing yields nothing, `counters` is left unchanged while the spectra are
  // still filled.
  const auto summary = common::parse_counters_summary_text(
      counters_summary_text(conditions, run_result, run_lines, results_name), nullptr);
  if (summary) result.counters = counters_summary_table(*summary);
  result.counter_spectra = counter_spectra_table(counter_spectra_text(run_result));
}

Result result_from_tables(const RunFileTables& tables, const std::string& results_name) {
  Result result;
  const common::ResultsFileTable& results = tables.results;
  // Each condition line is appended even when the lines state no valid conditions, so
  // `condition_lines` always mirrors the file.
  for (const std::string& line : results.condition_lines) result.condition_lines.append(text_from_bytes(line));
  const common::StatedConditions lines = stated(results);
  result.conditions = stated_conditions(lines, results_name);
  result.spectrum_file = lines.spectrum_file ? py::object(text_from_bytes(*lines.spectrum_file)) : py::none();
  result.energies_kev = row_field(results, 0);
  result.incident = row_field(results, 1);
  result.counts = counter_fields(results);
  // The sigma table has the results table's layout, so the same column helpers apply. Without a
  // sigma file, both uncertainties are None.
  result.incident_sd = tables.sigma ? py::object(row_field(*tables.sigma, 1)) : py::none();
  result.counts_sd = tables.sigma ? py::object(counter_fields(*tables.sigma)) : py::none();
  result.summary = py::none();
  result.histories = py::none();
  result.cpu_seconds = py::none();
  // Without a summary, `notes` stays an empty list and `summary`, `histories` and `cpu_seconds`
  // stay None.
  if (tables.summary) {
    result.summary = summary_table(*tables.summary);
    for (const std::string& comment : tables.summary->comments) result.notes.append(text_from_bytes(comment));
    result.histories = comment_number<long long>(*tables.summary, "histories");
    result.cpu_seconds = comment_number<double>(*tables.summary, "cpu_seconds");
  }
  // All known beam quantities are requested, in the order of `kBeamQuantities`.
  result.beam = tables.beam ? beam_table(*tables.beam, common::kBeamQuantities.size()) : py::none();
  result.counters = py::none();
  result.counter_spectra = py::none();
  // `path` and the counter tables start as None; the caller or `add_counter_tables` fills them
  // afterwards.
  result.path = py::none();
  return result;
}

// `rows` must not exceed `kBeamQuantities` or the value and sd lists of `beam`. A quantity without
// a value gives NaN in that cell, and the table's rows follow the quantities' order.
py::object beam_table(const common::BeamFileTable& beam, std::size_t rows) {
  py::list quantity, unit;
  py::array_t<double> value(static_cast<py::ssize_t>(rows)), sd(static_cast<py::ssize_t>(rows));
  for (std::size_t q = 0; q < rows; ++q) {
    quantity.append(std::string(common::kBeamQuantities[q].name));
    unit.append(std::string(common::kBeamQuantities[q].unit));
    value.mutable_at(static_cast<py::ssize_t>(q)) = beam.value[q].value_or(std::nan(""));
    sd.mutable_at(static_cast<py::ssize_t>(q)) = beam.sd[q].value_or(std::nan(""));
  }
  using namespace pybind11::literals;
  return table_from_columns(py::dict("quantity"_a = quantity, "value"_a = value, "sd"_a = sd, "unit"_a = unit));
}

void bind_result(py::module_& module) {
  py::class_<Result>(module, "Result", kResultDoc)
      .def_property_readonly("conditions",
                             [](const Result& r) { return r.conditions ? py::cast(*r.conditions) : py::none(); })
      .def_readonly("spectrum_file", &Result::spectrum_file)
      .def_readonly("condition_lines", &Result::condition_lines)
      .def_readonly("energies_kev", &Result::energies_kev)
      .def_readonly("incident", &Result::incident)
      .def_readonly("incident_sd", &Result::incident_sd)
      .def_readonly("counts", &Result::counts)
      .def_readonly("counts_sd", &Result::counts_sd)
      .def_property_readonly(
          "depths_cm", [](const Result&) { return py::array_t<int>(common::kDepthCount, common::kDepthsCm.data()); })
      .def_property_readonly("kinds",
                             [](const Result&) { return py::make_tuple(kKindNames[0], kKindNames[1], kKindNames[2]); })
      .def_readonly("summary", &Result::summary)
      .def_readonly("beam", &Result::beam)
      .def_readonly("counters", &Result::counters)
      .def_readonly("counter_spectra", &Result::counter_spectra)
      .def_readonly("notes", &Result::notes)
      .def_readonly("histories", &Result::histories)
      .def_readonly("cpu_seconds", &Result::cpu_seconds)
      .def_readonly("path", &Result::path)
      .def("spectrum", &spectrum, py::arg("depth_cm"), py::arg("kind") = "total",
           "(counts, sd) per energy bin of the counter at depth_cm (0, 2, 5, 10, 15 or 20) and of the kind "
           "(\"primary\", \"scatter\" or \"total\"); sd is None for a file without _sigma.csv.")
      .def("write", &write_files, py::arg("name") = py::none(),
           "Writes the run's files as the engine does: name (default: the conditions' results_name, in the "
           "working folder), its _sigma.csv, _summary.csv and _beam.csv (and with counters= its _counters.csv and "
           "_counters_summary.csv), each whole or not at all (the results file "
           "last). "
           "Returns the results file's path. OSError when a file cannot be written.")
      .def("__repr__", &result_repr);
}

}  // namespace drevik::python
