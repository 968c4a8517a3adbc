/*
 * Turns a CSV sweep table into one set of run conditions per row and gathers the finished runs
 * into one summary table. read_sweep_table lays each row's values out as the eleven lines of
 * B2F.dat and passes them through the same reader and checks, keeping a bad row with its error
 * rather than stopping. sweep_names_problem then checks every good row's results file and
 * companion names against each other and against the inputs. sweep_summary_text reads back the
 * summary and beam companions of the rows marked finished and writes one CSV line per summary row.
 */
#include "io/sweep_table.h"

#include <algorithm>
#include <array>
#include <map>
#include <sstream>

#include "beam_file.h"
#include "foundation/errors.h"
#include "foundation/fixed_fields.h"
#include "foundation/fixed_format.h"
#include "io/input_file.h"
#include "io/results_files.h"
#include "io/run_conditions_file.h"
#include "io/spectrum_file.h"
#include "physics/tabulated_spectrum.h"
#include "summary_file.h"

namespace drevik {

namespace {

// Splits at every comma with no quoting rules, after dropping one trailing CR: "a,,b" gives three
// fields, and an empty line gives one empty field.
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

// Strips only blanks and tabs; an all-blank text gives "".
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  // For "  ab " first is 2 and the last non-blank is 3, so substr(2, 2) gives "ab".
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A text as one CSV field: in double quotes (doubled inside) when it holds a comma, a quote
// or a line break; control bytes as '?'.
std::string csv_field(std::string text) {
  // CR and LF are kept here because they force quoting below; every other control byte and DEL
  // becomes '?'.
  for (char& c : text) {
    if ((static_cast<unsigned char>(c) < 0x20U && c != '\n' && c != '\r') || c == 0x7F) c = '?';
  }
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  // Each quote is doubled, so a"b becomes "a""b".
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// A companion's text (a few kilobytes), or nothing when it cannot be read.
std::optional<std::string> companion_text(const std::filesystem::path& file) {
  // One MiB bound for a companion file.
  constexpr std::size_t kMaxCompanionBytes = 1 << 20;
  std::string text;
  std::string problem;
  // The reason for a failure is dropped: any unreadable companion gives nullopt, and the caller
  // leaves that row or its fields out.
  if (!read_regular_file(file, kMaxCompanionBytes, text, problem)) return std::nullopt;
  return text;
}

// Quotes at most the first 40 bytes of the text for error messages, with no escaping inside.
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
  // Only the first unknown code is reported.
  for (const auto& code : codes) {
    if (!code.known) {
      throw InputError(name, code.line,
                       "expected " + std::string(code.expected) + ", found " + std::to_string(code.code));
    }
  }
}

// The next line of the table; false at its end. Throws for a line beyond the bound.
bool next_line(std::istream& in, std::string& line, const std::string& name, int line_number) {
  // line_number is used only in the too-long error.
  const LineRead read = read_bounded_line(in, line);
  if (read == LineRead::too_long) {
    throw InputError(name, line_number, "found a line longer than " + std::to_string(kMaxLineBytes) + " bytes");
  }
  // Any read result other than a whole line, including the end of the stream, stops the loop.
  return read == LineRead::line;
}

}  // namespace

std::vector<SweepRow> read_sweep_table(const std::filesystem::path& file, Charset charset) {
  // Errors name the table by its file name only, without its folder.
  const std::string name = file.filename().string();
  std::string problem;
  std::ifstream in = open_regular_input(file, problem);
  if (!problem.empty()) throw InputError(name, 0, "cannot open the sweep table (" + problem + ")");
  std::string line;
  if (!next_line(in, line, name, 1)) throw InputError(name, 1, "expected the heading row, found an empty file");
  // Spreadsheets save "CSV UTF-8" with a byte-order mark.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // The byte-order mark is looked for only at the start of the heading.
  if (line.rfind(kByteOrderMark, 0) == 0) line.erase(0, kByteOrderMark.size());
  std::vector<std::string> heading = split_fields(line);
  for (std::string& title : heading) title = trimmed(title);
  // column[i] is the heading position of condition i. Every entry is set before use, because the
  // loop below throws for any missing condition column.
  std::array<int, kSweepConditionColumns.size()> column{};
  int seed_column = -1;
  int spectrum_column = -1;
  int counters_column = -1;
  for (std::size_t h = 0; h < heading.size(); ++h) {
    const std::string& title = heading[h];
    // A repeat is found by comparing with the first occurrence: for the heading "a,b,a", the title
    // at h = 2 first appears at 0, so columns 1 and 3 are named.
    const auto first = std::find(heading.begin(), heading.end(), title);
    if (first != heading.begin() + static_cast<std::ptrdiff_t>(h)) {
      throw InputError(name, 1,
                       "the column " + shown(title) + " appears twice in the heading (columns " +
                           std::to_string(first - heading.begin() + 1) + " and " + std::to_string(h + 1) +
                           "); expected each column once");
    }
    // Titles are matched exactly, case included, after trimming blanks and tabs.
    const auto known = std::find(kSweepConditionColumns.begin(), kSweepConditionColumns.end(), title);
    if (known != kSweepConditionColumns.end()) {
      column[static_cast<std::size_t>(known - kSweepConditionColumns.begin())] = static_cast<int>(h);
    } else if (title == kSweepSeedColumn) {
      seed_column = static_cast<int>(h);
    } else if (title == kSweepSpectrumFileColumn) {
      spectrum_column = static_cast<int>(h);
    } else if (title == kSweepCountersFileColumn) {
      counters_column = static_cast<int>(h);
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
  // Counts physical lines from the heading's 1, blank ones included, so a row's line matches the
  // file; next_line gets the number of the line it is about to read.
  int line_number = 1;
  while (next_line(in, line, name, line_number + 1)) {
    ++line_number;
    // trimmed leaves a CR in place, so a line of blanks ending in CR is also skipped as blank.
    if (trimmed(line).empty() || trimmed(line) == "\r") continue;
    SweepRow row;
    row.line = line_number;
    const std::vector<std::string> fields = split_fields(line);
    // A wrong number of fields becomes the row's error instead of throwing, so the remaining rows
    // are still read.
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
      // Reading, the B2F.dat checks and the code check all run before the optional columns are
      // looked at, so any failure leaves those columns unset.
      row.conditions = read_run_conditions(as_file, name, charset);
      check_run_conditions(row.conditions, name);
      check_codes(row.conditions, name);
      if (spectrum_column >= 0) {
        // Only trimmed here; the spectrum file itself is read later, by stated_conditions.
        row.conditions.spectrum_file = trimmed(fields[static_cast<std::size_t>(spectrum_column)]);
      }
      if (counters_column >= 0) row.counters_file = trimmed(fields[static_cast<std::size_t>(counters_column)]);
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
      // Removes the reader's own "name, line N: " prefix when present, so the row's message
      // becomes "name, line L, column C: ..." with the table's line.
      if (what.rfind(prefix, 0) == 0) what = what.substr(prefix.size());
      row.error = name + ", line " + std::to_string(line_number) + ", column " + where + ": " + what;
    }
    // Good and bad rows are both kept, in table order.
    rows.push_back(row);
  }
  return rows;
}

std::string sweep_names_problem(const std::vector<SweepRow>& rows, const std::filesystem::path& table,
                                const std::filesystem::path& folder) {
  // Every file name the sweep writes, in lower case (the viewer, the companions' rule and
  // some file systems do not tell cases apart), and what it is.
  auto key = [&folder](const std::string& name) {
    // Names are keyed by their normalised path under folder, with only ASCII letters lowered.
    std::string text = (folder / name).lexically_normal().string();
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
  };
  // The summary's name is claimed first, so no row may take it.
  std::map<std::string, std::string> taken = {{key(std::string(kSweepSummaryFileName)), "the sweep's summary"}};
  // The inputs no row may write over: the table and the rows' spectrum and counter files.
  std::vector<std::filesystem::path> inputs = {table};
  for (const SweepRow& row : rows) {
    // Only good rows count, and their files are taken as the row wrote them.
    if (row.error.empty() && !row.conditions.spectrum_file.empty()) inputs.emplace_back(row.conditions.spectrum_file);
    if (row.error.empty() && !row.counters_file.empty()) inputs.emplace_back(row.counters_file);
  }
  std::string problems;
  auto refuse = [&problems](const SweepRow& row, const std::string& why) {
    // Each problem starts with "; " so that all of them join after the opening phrase at the end.
    problems += "; line " + std::to_string(row.line) + ": " + why;
  };
  for (const SweepRow& row : rows) {
    if (!row.error.empty()) continue;
    const std::string name = results_file_name_text(row.conditions);
    const std::string quoted = "\"" + name + "\"";
    // A row stops at its first problem, so each row is reported at most once.
    if (row.conditions.results_file_name_cut) {
      refuse(row, "the results name is longer than the name field's " + std::to_string(kResultsNameBytes) +
                      " bytes (cut to " + quoted + ")");
      continue;
    }
    if (!common::ends_with_ignoring_case(name, common::kResultsExtension)) {
      refuse(row, quoted + " does not end in .csv (the viewer lists only .csv files)");
      continue;
    }
    if (const std::string problem = results_name_problem(folder / name, inputs); !problem.empty()) {
      refuse(row, problem);
      continue;
    }
    // The results file and one name per companion suffix are all claimed for this row.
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
  // An empty text means every good row's names can be used.
  if (problems.empty()) return {};
  return "results names that cannot be used" + problems + " (nothing was run; expected one distinct name per row)";
}

RunConditions stated_conditions(const SweepRow& row) {
  RunConditions conditions = row.conditions;
  if (!conditions.spectrum_file.empty()) {
    BinArray shares;
    // Reads and bins the spectrum (throwing for a bad file); the tube voltage becomes the energy
    // of the highest bin returned.
    const int highest_bin = share_tabulated_spectrum(read_spectrum_file(conditions.spectrum_file), shares);
    conditions.tube_voltage_kv = static_cast<float>(bin_energy_kev(highest_bin));
  }
  return conditions;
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
    // results_name is skipped here because it already stands second.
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
    // Rows not marked finished are left out, as are rows whose summary cannot be read or parsed.
    if (!row.finished) continue;
    const std::filesystem::path results = folder / results_file_name_text(row.conditions);
    const std::optional<std::string> summary_file = companion_text(companion_file(results, common::kSummarySuffix));
    const auto summary = summary_file ? common::parse_summary_text(*summary_file, nullptr) : std::nullopt;
    if (!summary) continue;
    const RunConditions& c = row.conditions;
    std::string conditions_text = std::to_string(row.line) + "," + results_file_name_text(c);
    // These seven values and then the three codes follow the heading's order of
    // kSweepConditionColumns, minus results_name.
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
    // With no space the whole value is kept; a missing estimator gives an empty field.
    estimator = estimator.substr(0, estimator.find(' '));
    std::string beam_text;
    const std::filesystem::path beam_file = companion_file(results, common::kBeamSuffix);
    const std::optional<std::string> beam_text_read = companion_text(beam_file);
    const auto beam = beam_text_read ? common::parse_beam_text(*beam_text_read, nullptr) : std::nullopt;
    // Both fields of every quantity are written even when the beam file is missing, so each line
    // keeps the heading's column count.
    for (std::size_t q = 0; q < common::kBeamQuantities.size(); ++q) {
      beam_text += ",";
      if (beam && beam->value[q]) beam_text += plain_decimal(*beam->value[q]);
      beam_text += ",";
      if (beam && beam->sd[q]) beam_text += plain_decimal(*beam->sd[q]);
    }
    const std::string spectrum_field = (spectrum_files ? "," + csv_field(c.spectrum_file) : std::string()) +
                                       (counters_files ? "," + csv_field(row.counters_file) : std::string());
    // Each summary row becomes one output line, repeating the row's conditions and beam values.
    for (const std::string& line : summary->row_lines) {
      const std::vector<std::string> fields = split_fields(line);
      std::string summary_text;
      for (const std::string_view column : summary_columns) {
        // A column the summary lacks, or a line too short for it, gives an empty field.
        const std::optional<std::size_t> index = summary->column_index(column);
        summary_text += "," + (index && *index < fields.size() ? fields[*index] : std::string());
      }
      text += conditions_text + summary_text + "," + estimator + beam_text + spectrum_field + "\n";
    }
  }
  return text;
}

}  // namespace drevik
