#include "io/sweep_table.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#include "beam_file.h"
#include "foundation/errors.h"
#include "foundation/fixed_format.h"
#include "io/results_files.h"
#include "io/run_conditions_file.h"
#include "io/spectrum_file.h"
#include "physics/tabulated_spectrum.h"
#include "summary_file.h"

namespace drevik {

namespace {

std::vector<std::string> split_fields(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A text as one CSV field: in double quotes (doubled inside) when it holds a comma, a quote
// or a line break; control bytes as '?'.
std::string csv_field(std::string text) {
  for (char& c : text) {
    if ((static_cast<unsigned char>(c) < 0x20U && c != '\n' && c != '\r') || c == 0x7F) c = '?';
  }
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string read_whole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::vector<SweepRow> read_sweep_table(const std::filesystem::path& file, Charset charset) {
  const std::string name = file.filename().string();
  std::ifstream in(file, std::ios::binary);
  if (!in) throw InputError(name, 0, "cannot open the sweep table (missing or unreadable)");
  std::string line;
  if (!std::getline(in, line)) throw InputError(name, 1, "expected the heading row, found an empty file");
  const std::vector<std::string> heading = split_fields(line);
  std::array<int, kSweepConditionColumns.size()> column{};
  int seed_column = -1;
  int spectrum_column = -1;
  int counters_column = -1;
  for (std::size_t c = 0; c < kSweepConditionColumns.size(); ++c) {
    const auto at = std::find_if(heading.begin(), heading.end(),
                                 [&](const std::string& h) { return trimmed(h) == kSweepConditionColumns[c]; });
    if (at == heading.end()) {
      throw InputError(name, 1, "expected a heading with the column " + std::string(kSweepConditionColumns[c]));
    }
    column[c] = static_cast<int>(at - heading.begin());
  }
  for (std::size_t h = 0; h < heading.size(); ++h) {
    const std::string title = trimmed(heading[h]);
    if (title == kSweepSeedColumn) {
      seed_column = static_cast<int>(h);
    } else if (title == kSweepSpectrumFileColumn) {
      spectrum_column = static_cast<int>(h);
    } else if (title == kSweepCountersFileColumn) {
      counters_column = static_cast<int>(h);
    } else if (std::find(kSweepConditionColumns.begin(), kSweepConditionColumns.end(), title) ==
               kSweepConditionColumns.end()) {
      throw InputError(name, 1, "unknown column \"" + title.substr(0, 40) + "\" in the heading");
    }
  }
  std::vector<SweepRow> rows;
  int line_number = 1;
  while (std::getline(in, line)) {
    ++line_number;
    if (trimmed(line).empty() || trimmed(line) == "\r") continue;
    SweepRow row;
    row.line = line_number;
    const std::vector<std::string> fields = split_fields(line);
    if (fields.size() != heading.size()) {
      row.error = name + ", line " + std::to_string(line_number) + ": expected " + std::to_string(heading.size()) +
                  " comma-separated values, found " + std::to_string(fields.size());
      rows.push_back(row);
      continue;
    }
    // The row as the eleven lines of B2F.dat, read and checked by the same code.
    std::string lines;
    for (const int c : column) lines += fields[static_cast<std::size_t>(c)] + "\n";
    std::istringstream as_file(lines);
    try {
      row.conditions = read_run_conditions(as_file, name, charset);
      check_run_conditions(row.conditions, name);
      if (spectrum_column >= 0)
        row.conditions.spectrum_file = trimmed(fields[static_cast<std::size_t>(spectrum_column)]);
      if (counters_column >= 0) row.counters_file = trimmed(fields[static_cast<std::size_t>(counters_column)]);
      if (seed_column >= 0) {
        const std::string seed = trimmed(fields[static_cast<std::size_t>(seed_column)]);
        if (!seed.empty()) {
          if (seed.size() > 19 || seed.find_first_not_of("0123456789") != std::string::npos) {
            throw InputError(name, 12,
                             "expected a seed (a whole number) or nothing, found \"" + seed.substr(0, 40) + "\"");
          }
          row.seed = std::stoull(seed);
        }
      }
    } catch (const InputError& error) {
      // The reader counts the values as lines of B2F.dat: name the column instead.
      const int value = error.line();
      const std::string where =
          value >= 1 && value <= 11 ? std::string(kSweepConditionColumns[static_cast<std::size_t>(value - 1)])
                                    : std::string(kSweepSeedColumn);
      std::string what = error.what();
      const std::string prefix = name + ", line " + std::to_string(value) + ": ";
      if (what.rfind(prefix, 0) == 0) what = what.substr(prefix.size());
      row.error = name + ", line " + std::to_string(line_number) + ", column " + where + ": " + what;
    }
    rows.push_back(row);
  }
  return rows;
}

bool sweep_row_done(const SweepRow& row, const std::filesystem::path& folder) {
  const std::filesystem::path results = folder / results_file_name_text(row.conditions);
  if (!std::filesystem::is_regular_file(results)) return false;
  if (!std::filesystem::is_regular_file(companion_file(results, common::kSummarySuffix))) return false;
  int bin_count = bin_count_for_voltage(row.conditions.tube_voltage_kv);
  if (!row.conditions.spectrum_file.empty()) {
    try {
      BinArray shares;
      bin_count = share_tabulated_spectrum(read_spectrum_file(row.conditions.spectrum_file), shares);
    } catch (const InputError&) {
      return false;  // the run reports the file
    }
  }
  // Ten condition lines, the heading and one row per bin.
  const std::string text = read_whole(results);
  const auto lines = std::count(text.begin(), text.end(), '\n');
  return lines == 11 + bin_count;
}

std::string sweep_summary_text(const std::vector<SweepRow>& rows, const std::filesystem::path& folder) {
  // The row's line and name, its other conditions in table order, its seed, then the
  // summary's columns (by name: a summary written before the dosimetry columns leaves them
  // empty), the estimator, and the beam file's quantities with their uncertainties.
  std::vector<std::string_view> summary_columns(common::kSummaryColumns.begin(), common::kSummaryColumns.end());
  summary_columns.insert(summary_columns.end(), common::kSummaryDosimetryColumns.begin(),
                         common::kSummaryDosimetryColumns.end());
  std::string text = "line,results_name";
  for (const std::string_view column : kSweepConditionColumns) {
    if (column != "results_name") text += "," + std::string(column);
  }
  text += "," + std::string(kSweepSeedColumn);
  for (const std::string_view column : summary_columns) text += "," + std::string(column);
  text += ",estimator";
  for (const common::BeamQuantity& quantity : common::kBeamQuantities) {
    text += "," + std::string(quantity.name) + "," + std::string(quantity.name) + "_sd";
  }
  // The spectrum file of each row, when any row has one (a table without files keeps its bytes).
  const bool spectrum_files = std::any_of(rows.begin(), rows.end(), [](const SweepRow& row) {
    return row.error.empty() && !row.conditions.spectrum_file.empty();
  });
  if (spectrum_files) text += "," + std::string(kSweepSpectrumFileColumn);
  const bool counters_files = std::any_of(
      rows.begin(), rows.end(), [](const SweepRow& row) { return row.error.empty() && !row.counters_file.empty(); });
  if (counters_files) text += "," + std::string(kSweepCountersFileColumn);
  text += "\n";
  for (const SweepRow& row : rows) {
    if (!row.error.empty()) continue;
    const std::filesystem::path results = folder / results_file_name_text(row.conditions);
    const auto summary = common::parse_summary_text(read_whole(companion_file(results, common::kSummarySuffix)), nullptr);
    if (!summary) continue;
    const RunConditions& c = row.conditions;
    std::string conditions_text = std::to_string(row.line) + "," + results_file_name_text(c);
    for (const float value : {c.tube_voltage_kv, c.target_angle_deg, c.inherent_filtration_mm, c.al_filter_mm,
                              c.cu_filter_mm, c.field_diameter_cm, c.photons_per_cm2}) {
      conditions_text += "," + plain_decimal(value);
    }
    for (const int code : {c.formula_code, c.rectification_code, c.phantom_code}) {
      conditions_text += "," + std::to_string(code);
    }
    conditions_text += "," + (row.seed ? std::to_string(*row.seed) : std::string());
    // The estimator's first word ("counting", "expected").
    std::string estimator = summary->comment_value("estimator").value_or("");
    estimator = estimator.substr(0, estimator.find(' '));
    std::string beam_text;
    const std::filesystem::path beam_file = companion_file(results, common::kBeamSuffix);
    const auto beam = std::filesystem::is_regular_file(beam_file)
                          ? common::parse_beam_text(read_whole(beam_file), nullptr)
                          : std::nullopt;
    for (std::size_t q = 0; q < common::kBeamQuantities.size(); ++q) {
      beam_text += ",";
      if (beam && beam->value[q]) beam_text += plain_decimal(*beam->value[q]);
      beam_text += ",";
      if (beam && beam->sd[q]) beam_text += plain_decimal(*beam->sd[q]);
    }
    const std::string spectrum_field = (spectrum_files ? "," + csv_field(c.spectrum_file) : std::string()) +
                                       (counters_files ? "," + csv_field(row.counters_file) : std::string());
    for (const std::string& line : summary->row_lines) {
      const std::vector<std::string> fields = split_fields(line);
      std::string summary_text;
      for (const std::string_view column : summary_columns) {
        const std::optional<std::size_t> index = summary->column_index(column);
        summary_text += "," + (index && *index < fields.size() ? fields[*index] : std::string());
      }
      text += conditions_text + summary_text + "," + estimator + beam_text + spectrum_field + "\n";
    }
  }
  return text;
}

}  // namespace drevik
