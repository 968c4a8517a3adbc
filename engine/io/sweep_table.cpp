#include "io/sweep_table.h"

#include <algorithm>
#include <array>
#include <map>
#include <sstream>

#include "foundation/errors.h"
#include "foundation/fixed_fields.h"
#include "foundation/fixed_format.h"
#include "io/input_file.h"
#include "io/results_files.h"
#include "io/run_conditions_file.h"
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

std::string shown(const std::string& text) { return "\"" + text.substr(0, 40) + "\""; }

// Refuses the codes the front end never writes: the run would quietly take the fall-back
// of each (Tucker, single-phase, ICRU soft tissue), which a table of runs should say instead.
void check_codes(const RunConditions& conditions, const std::string& name) {
  using common::FormulaCode;
  using common::PhantomCode;
  using common::RectificationCode;
  const struct {
    int code;
    bool known;
    int line;
    const char* expected;
  } codes[] = {
      {conditions.formula_code,
       conditions.formula_code == static_cast<int>(FormulaCode::birch) ||
           conditions.formula_code == static_cast<int>(FormulaCode::tucker),
       8, "1 (Birch) or 2 (Tucker)"},
      {conditions.rectification_code,
       conditions.rectification_code >= static_cast<int>(RectificationCode::constant_potential) &&
           conditions.rectification_code <= static_cast<int>(RectificationCode::single_phase),
       9, "1 (constant potential), 2 (three-phase 12-peak) or 3 (single-phase)"},
      {conditions.phantom_code,
       conditions.phantom_code == static_cast<int>(PhantomCode::water) ||
           conditions.phantom_code == static_cast<int>(PhantomCode::icru_soft_tissue),
       10, "1 (water) or 2 (ICRU soft tissue)"},
  };
  for (const auto& code : codes) {
    if (!code.known) {
      throw InputError(name, code.line,
                       "expected " + std::string(code.expected) + ", found " + std::to_string(code.code));
    }
  }
}

// The next line of the table; false at its end. Throws for a line beyond the bound.
bool next_line(std::istream& in, std::string& line, const std::string& name, int line_number) {
  const LineRead read = read_bounded_line(in, line);
  if (read == LineRead::too_long) {
    throw InputError(name, line_number, "found a line longer than " + std::to_string(kMaxLineBytes) + " bytes");
  }
  return read == LineRead::line;
}

}  // namespace

std::vector<SweepRow> read_sweep_table(const std::filesystem::path& file, Charset charset) {
  const std::string name = file.filename().string();
  std::string problem;
  std::ifstream in = open_regular_input(file, problem);
  if (!problem.empty()) throw InputError(name, 0, "cannot open the sweep table (" + problem + ")");
  std::string line;
  if (!next_line(in, line, name, 1)) throw InputError(name, 1, "expected the heading row, found an empty file");
  // Spreadsheets save "CSV UTF-8" with a byte-order mark.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (line.rfind(kByteOrderMark, 0) == 0) line.erase(0, kByteOrderMark.size());
  std::vector<std::string> heading = split_fields(line);
  for (std::string& title : heading) title = trimmed(title);
  std::array<int, kSweepConditionColumns.size()> column{};
  int seed_column = -1;
  for (std::size_t h = 0; h < heading.size(); ++h) {
    const std::string& title = heading[h];
    const auto first = std::find(heading.begin(), heading.end(), title);
    if (first != heading.begin() + static_cast<std::ptrdiff_t>(h)) {
      throw InputError(name, 1,
                       "the column " + shown(title) + " appears twice in the heading (columns " +
                           std::to_string(first - heading.begin() + 1) + " and " + std::to_string(h + 1) +
                           "); expected each column once");
    }
    const auto known = std::find(kSweepConditionColumns.begin(), kSweepConditionColumns.end(), title);
    if (known != kSweepConditionColumns.end()) {
      column[static_cast<std::size_t>(known - kSweepConditionColumns.begin())] = static_cast<int>(h);
    } else if (title == kSweepSeedColumn) {
      seed_column = static_cast<int>(h);
    } else {
      throw InputError(name, 1, "unknown column " + shown(title) + " in the heading");
    }
  }
  for (std::size_t c = 0; c < kSweepConditionColumns.size(); ++c) {
    if (std::find(heading.begin(), heading.end(), kSweepConditionColumns[c]) == heading.end()) {
      throw InputError(name, 1, "expected a heading with the column " + std::string(kSweepConditionColumns[c]));
    }
  }
  std::vector<SweepRow> rows;
  int line_number = 1;
  while (next_line(in, line, name, line_number + 1)) {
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
      check_codes(row.conditions, name);
      if (seed_column >= 0) {
        const std::string seed = trimmed(fields[static_cast<std::size_t>(seed_column)]);
        if (!seed.empty()) {
          row.seed = read_seed(seed);
          if (!row.seed) {
            throw InputError(
                name, 12,
                "expected a seed (a whole number from 0 to 18446744073709551615) or nothing, found " + shown(seed));
          }
        }
      }
    } catch (const InputError& error) {
      // The reader counts the values as lines of B2F.dat: name the column instead.
      const int value = error.line();
      const std::string where = value >= 1 && value <= 11
                                    ? std::string(kSweepConditionColumns[static_cast<std::size_t>(value - 1)])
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

std::string sweep_names_problem(const std::vector<SweepRow>& rows, const std::filesystem::path& table,
                                const std::filesystem::path& folder) {
  // Every file name the sweep writes, in lower case (the viewer, the companions' rule and
  // some file systems do not tell cases apart), and what it is.
  auto key = [&folder](const std::string& name) {
    std::string text = (folder / name).lexically_normal().string();
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
  };
  std::map<std::string, std::string> taken = {{key(std::string(kSweepSummaryFileName)), "the sweep's summary"}};
  std::string problems;
  auto refuse = [&problems](const SweepRow& row, const std::string& why) {
    problems += "; line " + std::to_string(row.line) + ": " + why;
  };
  for (const SweepRow& row : rows) {
    if (!row.error.empty()) continue;
    const std::string name = results_file_name_text(row.conditions);
    const std::string quoted = "\"" + name + "\"";
    if (row.conditions.results_file_name_cut) {
      refuse(row, "the results name is longer than the name field's " + std::to_string(kResultsNameBytes) +
                      " bytes (cut to " + quoted + ")");
      continue;
    }
    if (!common::ends_with_ignoring_case(name, common::kResultsExtension)) {
      refuse(row, quoted + " does not end in .csv (the viewer lists only .csv files)");
      continue;
    }
    if (const std::string problem = results_name_problem(folder / name, {table}); !problem.empty()) {
      refuse(row, problem);
      continue;
    }
    std::vector<std::pair<std::string, std::string>> files = {{name, "the results file of line "}};
    for (const std::string_view suffix : common::kCompanionSuffixes) {
      files.emplace_back(common::companion_name(name, suffix), "a companion file of line ");
    }
    for (const auto& [file, what] : files) {
      const auto [at, fresh] = taken.emplace(key(file), what + std::to_string(row.line));
      if (!fresh) {
        refuse(row, "\"" + file + "\" is also " + at->second);
        break;
      }
    }
  }
  if (problems.empty()) return {};
  return "results names that cannot be used" + problems + " (nothing was run; expected one distinct name per row)";
}

std::string sweep_summary_text(const std::vector<SweepRow>& rows, const std::filesystem::path& folder) {
  // The row's line and name, its other conditions in table order, its seed, then the
  // summary's own columns and rows as the summary file has them.
  std::string text = "line,results_name";
  for (const std::string_view column : kSweepConditionColumns) {
    if (column != "results_name") text += "," + std::string(column);
  }
  text += "," + std::string(kSweepSeedColumn) + ",";
  bool heading_done = false;
  std::string body;
  for (const SweepRow& row : rows) {
    if (!row.finished) continue;
    const std::filesystem::path results = folder / results_file_name_text(row.conditions);
    std::string summary_text;
    std::string problem;
    constexpr std::size_t kMaxSummaryBytes = 1 << 20;
    if (!read_regular_file(companion_file(results, common::kSummarySuffix), kMaxSummaryBytes, summary_text, problem)) {
      continue;
    }
    const auto summary = common::parse_summary_text(summary_text, nullptr);
    if (!summary) continue;
    if (!heading_done) {
      for (std::size_t c = 0; c < summary->columns.size(); ++c) text += (c > 0 ? "," : "") + summary->columns[c];
      heading_done = true;
    }
    const RunConditions& c = row.conditions;
    std::string conditions_text = std::to_string(row.line) + "," + results_file_name_text(c);
    for (const float value : {c.tube_voltage_kv, c.target_angle_deg, c.inherent_filtration_mm, c.al_filter_mm,
                              c.cu_filter_mm, c.field_diameter_cm, c.photons_per_cm2}) {
      conditions_text += "," + plain_decimal(value);
    }
    for (const int code : {c.formula_code, c.rectification_code, c.phantom_code}) {
      conditions_text += "," + std::to_string(code);
    }
    conditions_text += "," + (row.seed ? std::to_string(*row.seed) : std::string()) + ",";
    for (const std::string& line : summary->row_lines) body += conditions_text + line + "\n";
  }
  if (!heading_done) text += std::string(common::kSummaryColumns[0]);
  return text + "\n" + body;
}

}  // namespace drevik
