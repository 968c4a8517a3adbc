/*
 * Exposes the engine's RunConditions record to Python as an immutable Conditions class, and turns
 * a Python counters argument into a checked CounterList. Values come in through make_conditions.
 * It narrows each number to float, pads the results name with spaces and runs the engine's own
 * check, turning an InputError into a ValueError that names the column. Values go out through
 * conditions_values, a dict keyed by kSweepConditionColumns in record order. The properties, repr,
 * equality and replace all read that dict, and replace feeds it back through the Python
 * constructor, so every new record is checked again. counters_argument accepts either a table of
 * named columns or an iterable of 4- or 5-item rows, turns both into tuples, then checks each row
 * and finally the whole list.
 */
#include <pybind11/stl/filesystem.h>

#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "drevik_python.h"
#include "foundation/charset.h"
#include "foundation/errors.h"
#include "io/run_conditions_file.h"
#include "io/sweep_table.h"

namespace drevik::python {

namespace {

// The keyword of a line of B2F.dat (1 ... 11): the sweep table's column names.
std::string keyword_of_line(int line) {
  // A line outside 1 to the column count, such as 0, falls back to the class name so the message
  // still has a prefix.
  if (line < 1 || line > static_cast<int>(kSweepConditionColumns.size())) return "Conditions";
  return std::string(kSweepConditionColumns[static_cast<std::size_t>(line - 1)]);
}

// The engine's single-precision value as the shortest decimal that reads back to it, so that
// 0.2 shows as 0.2 and Conditions(**c.values()) gives the same record.
double shown_value(float value) {
  char text[64];
  // With no format given, std::to_chars writes the shortest text that reads back to the same
  // float: 0.2f becomes "0.2", not the 0.20000000298023224 that widening to double would show.
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  double shown = 0.0;
  // Reading "0.2" as a double gives the double nearest 0.2, which Python shows as 0.2; narrowing
  // it to float again in make_conditions gives back the same float.
  std::from_chars(text, end, shown);
  // If formatting failed, the value is widened exactly instead.
  return error == std::errc() ? shown : static_cast<double>(value);
}

std::string conditions_repr(const Conditions& conditions) {
  // Building the text from the dict keeps repr in the same order and form as values(), so the
  // repr, evaluated with Conditions in scope, gives equal conditions.
  const py::dict values = conditions_values(conditions);
  std::string text = "Conditions(";
  bool first = true;
  for (const auto& [key, value] : values) {
    // py::repr quotes the results name and writes numbers such as 150.0, so each pair reads as a
    // Python keyword argument.
    text += (first ? "" : ", ") + py::str(key).cast<std::string>() + "=" + py::repr(value).cast<std::string>();
    first = false;
  }
  return text + ")";
}

Conditions read_conditions_file(const std::filesystem::path& file) {
  Conditions conditions;
  conditions.record = read_run_conditions(file, detect_console_charset());
  // The file's name, not its full path, is what the check reports; an InputError from the reader
  // or the check passes through to the module's translator, which raises ValueError.
  check_run_conditions(conditions.record, file.filename().string());
  return conditions;
}

Conditions replaced(const Conditions& conditions, const py::kwargs& changes) {
  py::dict values = conditions_values(conditions);
  for (const auto& [key, value] : changes) {
    // Only the eleven column names are accepted; an unknown one raises TypeError in the wording
    // Python uses for a bad keyword.
    if (!values.contains(key)) {
      throw py::type_error("Conditions.replace() got an unexpected keyword argument '" +
                           py::str(key).cast<std::string>() + "'");
    }
    values[key] = value;
  }
  // Calling the Python type with the merged dict runs make_conditions again, so changed and
  // unchanged values are all narrowed and checked. Unchanged numbers are already shortest
  // decimals, so they read back to the same floats.
  return py::type::of<Conditions>()(**values).cast<Conditions>();
}

// The defaults written here are text only: the bound defaults come from common::kDefaultConditions
// and the literal "run1.csv" in bind_conditions, so the two must be changed together.
constexpr const char* kConditionsDoc =
    R"(The conditions of a run: the eleven values of B2F.dat, by the names of the sweep table's
columns, checked as the engine checks B2F.dat (a bad value raises ValueError with the
engine's message, naming the keyword).

    tube_voltage_kv         tube voltage, kV (0 < kV <= 300); default 150
    target_angle_deg        target angle, degrees (0 < angle < 90); default 12
    inherent_filtration_mm  inherent filtration, mm Al equivalent (>= 0); default 2.5
    al_filter_mm            added aluminium filter, mm (>= 0); default 2
    cu_filter_mm            added copper filter, mm (>= 0); default 0.2
    field_diameter_cm       field diameter at the phantom's surface, cm (0 to 60); default 10
    photons_per_cm2         incident photons per cm2 (>= 0); default 1e6, which starts
                            78.5 million histories (about a minute of one core)
    formula_code            1 Birch, 2 Tucker (default)
    rectification_code      1 constant potential (default), 2 three-phase 12-peak,
                            3 single-phase full-wave
    phantom_code            1 water (default), 2 ICRU soft tissue
    results_name            the results file that Result.write() writes by default, at most
                            30 bytes in UTF-8; default "run1.csv"

The engine keeps the numbers in single precision; the attributes show each as the shortest
decimal of that value. Conditions are immutable: replace(**changes) gives new ones, for
example base.replace(tube_voltage_kv=80).)";

}  // namespace

Conditions make_conditions(double tube_voltage_kv, double target_angle_deg, double inherent_filtration_mm,
                           double al_filter_mm, double cu_filter_mm, double field_diameter_cm, double photons_per_cm2,
                           int formula_code, int rectification_code, int phantom_code,
                           const std::string& results_name) {
  Conditions conditions;
  RunConditions& c = conditions.record;
  // Each number is kept as the float nearest it; for example, 80.1 is stored as the nearest float
  // and later shown again as 80.1.
  c.tube_voltage_kv = static_cast<float>(tube_voltage_kv);
  c.target_angle_deg = static_cast<float>(target_angle_deg);
  c.inherent_filtration_mm = static_cast<float>(inherent_filtration_mm);
  c.al_filter_mm = static_cast<float>(al_filter_mm);
  c.cu_filter_mm = static_cast<float>(cu_filter_mm);
  c.field_diameter_cm = static_cast<float>(field_diameter_cm);
  c.photons_per_cm2 = static_cast<float>(photons_per_cm2);
  c.formula_code = formula_code;
  c.rectification_code = rectification_code;
  c.phantom_code = phantom_code;
  // A name is never cut here: one that does not fit the field is refused.
  if (results_name.size() > static_cast<std::size_t>(kResultsNameBytes)) {
    throw py::value_error("results_name: \"" + results_name + "\" has " + std::to_string(results_name.size()) +
                          " bytes in UTF-8, more than the " + std::to_string(kResultsNameBytes) +
                          " bytes of the results name field");
  }
  // The field is fixed-width: a name such as "run1.csv" fills its first 8 bytes and spaces fill
  // the rest.
  c.results_file_name.fill(' ');
  // The size check above keeps this copy within the field.
  std::memcpy(c.results_file_name.data(), results_name.data(), results_name.size());
  try {
    check_run_conditions(c, "Conditions");
  } catch (const InputError& error) {
    throw py::value_error(keyword_of_line(error.line()) + ": " + error.reason());
  }
  return conditions;
}

py::dict conditions_values(const Conditions& conditions) {
  const RunConditions& c = conditions.record;
  py::dict values;
  // Order matters: the first seven columns must be these seven real fields in this order. The
  // three codes and then the name follow, and column keeps counting across all three steps.
  const float reals[] = {c.tube_voltage_kv, c.target_angle_deg,  c.inherent_filtration_mm, c.al_filter_mm,
                         c.cu_filter_mm,    c.field_diameter_cm, c.photons_per_cm2};
  std::size_t column = 0;
  for (const float value : reals) values[py::str(std::string(kSweepConditionColumns[column++]))] = shown_value(value);
  for (const int code : {c.formula_code, c.rectification_code, c.phantom_code}) {
    values[py::str(std::string(kSweepConditionColumns[column++]))] = code;
  }
  // After the seven reals and three codes, column is 10, the last index, which is the results
  // name.
  values[py::str(std::string(kSweepConditionColumns[column]))] = text_from_bytes(results_file_name_text(c));
  return values;
}

py::str text_from_bytes(const std::string& bytes) {
  // The "replace" error handler puts U+FFFD in place of bytes that are not UTF-8, so a name read
  // from a file still yields a str.
  PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace");
  // A null result means Python has an exception set; error_already_set carries it to the caller.
  if (text == nullptr) throw py::error_already_set();
  // reinterpret_steal takes over the new reference PyUnicode_DecodeUTF8 returned, without adding
  // another.
  return py::reinterpret_steal<py::str>(text);
}

void bind_conditions(py::module_& module) {
  constexpr common::DefaultConditions defaults = common::kDefaultConditions;
  py::class_<Conditions> conditions(module, "Conditions", kConditionsDoc);
  // Every argument is keyword-only, so Conditions(80) raises TypeError. The names are the dict's
  // keys, which lets replace pass conditions_values straight back in.
  conditions.def(py::init(&make_conditions), py::kw_only(), py::arg("tube_voltage_kv") = defaults.tube_voltage_kv,
                 py::arg("target_angle_deg") = defaults.target_angle_deg,
                 py::arg("inherent_filtration_mm") = defaults.inherent_filtration_mm,
                 py::arg("al_filter_mm") = defaults.al_filter_mm, py::arg("cu_filter_mm") = defaults.cu_filter_mm,
                 py::arg("field_diameter_cm") = defaults.field_diameter_cm,
                 py::arg("photons_per_cm2") = defaults.photons_per_cm2, py::arg("formula_code") = defaults.formula_code,
                 py::arg("rectification_code") = defaults.rectification_code,
                 py::arg("phantom_code") = defaults.phantom_code, py::arg("results_name") = "run1.csv");
  // Each lambda keeps its own std::string copy of the name, because column is only a view and
  // c_str needs storage that lives as long as the property.
  for (const std::string_view column : kSweepConditionColumns) {
    const std::string name(column);
    conditions.def_property_readonly(name.c_str(), [name](const Conditions& c) -> py::object {
      return conditions_values(c)[name.c_str()];  // a new reference before the dict goes
    });
  }
  // Equality compares the two value dicts, so two records are equal when their shown values and
  // results names are equal.
  conditions.def("values", &conditions_values, "The eleven values as a dict by keyword.")
      .def("replace", &replaced, "New conditions: these with the given keyword values changed (and checked).")
      .def_static("read", &read_conditions_file, py::arg("path"),
                  "Reads a run-conditions file B2F.dat (eleven lines, as the front end writes it) and checks it as "
                  "the engine does; ValueError names the file and the line.")
      .def("__repr__", &conditions_repr)
      .def(
          "__eq__",
          [](const Conditions& a, const Conditions& b) { return conditions_values(a).equal(conditions_values(b)); },
          py::is_operator());
}

namespace {

// A value of counters= as a number, ValueError naming the row and column otherwise.
double counter_number(const py::handle& value, std::size_t row, std::string_view column) {
  try {
    // py::float_ calls Python's float(), so ints, numpy scalars and anything float() accepts,
    // including numeric strings, become numbers.
    return py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
  } catch (const py::error_already_set&) {
  } catch (const py::cast_error&) {
  }
  // Both failure kinds end here and become one ValueError naming the zero-based row and the
  // column.
  throw py::value_error("counters row " + std::to_string(row) + ": expected a number for " + std::string(column) +
                        ", got " + py::repr(value).cast<std::string>());
}

}  // namespace

CounterList counters_argument(const py::object& counters) {
  // radius_cm must stay last: it is the only column that may be missing.
  constexpr std::array<const char*, 5> kColumns = {"name", "x_cm", "y_cm", "depth_cm", "radius_cm"};
  // A table's columns become rows of tuples.
  std::vector<py::tuple> rows;
  // A table is recognised by a columns attribute, as a pandas DataFrame has, or by being a dict;
  // anything else is iterated as rows.
  if (py::hasattr(counters, "columns") || py::isinstance<py::dict>(counters)) {
    const py::object keys = py::hasattr(counters, "columns") ? counters.attr("columns") : counters.attr("keys")();
    std::vector<py::list> columns;
    for (const char* column : kColumns) {
      // For a DataFrame this asks its column index, and for a dict its keys view.
      if (!keys.attr("__contains__")(column).cast<bool>()) {
        // Only radius_cm may be absent; stopping here leaves four columns, so each row becomes a
        // 4-tuple.
        if (std::string_view(column) == "radius_cm") break;
        throw py::value_error(std::string("counters: expected a column ") + column +
                              " (the columns are name, x_cm, y_cm, depth_cm and optionally radius_cm)");
      }
      // Copying each column into a list makes row access positional rather than by a DataFrame's
      // index labels.
      columns.push_back(py::list(counters[column]));
    }
    // The name column's length sets the number of rows; each row tuple takes the r-th item of
    // every column.
    for (std::size_t r = 0; r < py::len(columns[0]); ++r) {
      py::tuple row(columns.size());
      for (std::size_t c = 0; c < columns.size(); ++c) row[c] = columns[c][r];
      rows.push_back(row);
    }
  } else {
    for (const py::handle item : counters) {
      // A str is a sequence but is refused as a row; a row must have 4 or 5 items.
      if (!py::isinstance<py::sequence>(item) || py::isinstance<py::str>(item) ||
          (py::len(item) != 4 && py::len(item) != 5)) {
        throw py::value_error(
            "counters row " + std::to_string(rows.size()) +
            ": expected (name, x_cm, y_cm, depth_cm) or (name, x_cm, y_cm, depth_cm, radius_cm), got " +
            py::repr(item).cast<std::string>());
      }
      // Each row is copied into a tuple so table rows and list rows are indexed the same way
      // below.
      rows.push_back(py::tuple(py::reinterpret_borrow<py::sequence>(item)));
    }
  }
  CounterList list;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const py::tuple& row = rows[r];
    // Names must be str; a number in the name column is refused rather than converted.
    if (!py::isinstance<py::str>(row[0])) {
      throw py::value_error("counters row " + std::to_string(r) + ": expected a name (str), got " +
                            py::repr(row[0]).cast<std::string>());
    }
    CounterSphere counter;
    counter.name = row[0].cast<std::string>();
    counter.x_cm = counter_number(row[1], r, kColumns[1]);
    counter.y_cm = counter_number(row[2], r, kColumns[2]);
    counter.depth_cm = counter_number(row[3], r, kColumns[3]);
    // A 4-item row leaves radius_cm at CounterSphere's default.
    if (row.size() == 5) counter.radius_cm = counter_number(row[4], r, kColumns[4]);
    list.push_back(counter);
  }
  // The checks across the whole list run only after every row has parsed; an empty string means
  // there is no problem.
  if (const std::string problem = counter_list_problem(list); !problem.empty()) {
    throw py::value_error("counters: " + problem);
  }
  return list;
}

}  // namespace drevik::python
