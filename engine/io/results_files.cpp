/*
 * Builds and checks the text files of a run: the results file of counts per energy bin, its
 * uncertainty file, and the summary, beam and counter companions named from the results file's
 * name. results_file_text and sigma_file_text share the condition lines. The summary texts repeat
 * those lines as '#' comments, and run_files_mismatch relies on this to compare files on disk with
 * the present conditions. The same texts serve two paths: write_run_files puts them on disc, and
 * run_file_tables parses them straight back into tables. read_run_files reads them from disc with
 * size limits. Name and place checks keep the results file from clashing with companions, inputs
 * or a missing folder.
 */
#include "io/results_files.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "beam_file.h"
#include "condition_lines.h"
#include "file_names.h"
#include "foundation/errors.h"
#include "foundation/fixed_format.h"
#include "io/atomic_file.h"
#include "io/data_files.h"
#include "io/input_file.h"
#include "io/run_conditions_file.h"
#include "run_conditions_facts.h"
#include "summary_file.h"
#include "transport/counter_geometry.h"

namespace drevik {

namespace {

// Results and uncertainty files end lines with CRLF while summaries use "\n". rows_are_whole and
// summary_head skip exactly two bytes per line end, so this constant and those skips must change
// together.
constexpr const char* kLineEnd = "\r\n";

void append_line(std::string& text, std::string_view line) {
  text += line;
  text += kLineEnd;
}

// A file name as a line of a file shows it: every control byte, which could break the line,
// as '?'.
std::string without_control_bytes(std::string name) {
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Only ASCII control bytes and DEL are replaced. Bytes of 0x80 and above are kept, so UTF-8
    // names pass unchanged.
    if (byte < 0x20U || byte == 0x7FU) c = '?';
  }
  return name;
}

// The ten condition lines and the heading line shared by the results and uncertainty files.
// With a spectrum file the lines of the tube model say that it was not applied and name the
// file (common/condition_lines.h).
std::string condition_lines_text(const RunConditions& conditions) {
  std::string text;
  const bool from_file = !conditions.spectrum_file.empty();
  const int rectification = conditions.rectification_code;
  // A spectrum file overrides the rectification code. Code 1 is constant potential, 2 is
  // three-phase, and any other value gives the single-phase line.
  append_line(text, from_file            ? common::kSpectrumFileLine
                    : rectification == 1 ? common::kConstantPotentialLine
                    : rectification == 2 ? common::kThreePhaseLine
                                         : common::kSinglePhaseLine);
  auto labelled = [&text](std::string_view label, const std::string& value, std::string_view unit) {
    append_line(text, std::string(label) + value + std::string(unit));
  };
  // Keeps the label but puts the not-applied text in place of the value when the spectrum comes
  // from a file. The tube voltage, field and fluence lines always carry their values.
  auto tube_labelled = [&](std::string_view label, const std::string& value, std::string_view unit) {
    if (from_file) {
      append_line(text, std::string(label) + std::string(common::kNotAppliedText));
    } else {
      labelled(label, value, unit);
    }
  };
  labelled(common::kTubePotentialLabel, format_fixed(conditions.tube_voltage_kv, 6, 1), " [kV]");
  tube_labelled(common::kTargetAngleLabel, format_fixed(conditions.target_angle_deg, 6, 1), " [deg]");
  tube_labelled(common::kInherentFiltrationLabel, format_fixed(conditions.inherent_filtration_mm, 6, 3), " [mmAl eq.]");
  tube_labelled(common::kAlFilterLabel, format_fixed(conditions.al_filter_mm, 6, 3), " [mm]");
  tube_labelled(common::kCuFilterLabel, format_fixed(conditions.cu_filter_mm, 6, 3), " [mm]");
  labelled(common::kFieldDiameterLabel, format_fixed(conditions.field_diameter_cm, 6, 1), " [cm]");
  labelled(common::kFluenceLabel, format_fixed(conditions.photons_per_cm2, 11, 0), "");
  if (from_file) {
    append_line(text, std::string(common::kSpectrumFileNamePrefix) +
                          without_control_bytes(std::filesystem::path(conditions.spectrum_file).filename().string()));
  } else {
    append_line(text, conditions.formula_code == 1 ? common::kBirchLine : common::kTuckerLine);
  }
  append_line(text, conditions.phantom_code == 1 ? common::kWaterLine : common::kSoftTissueLine);
  append_line(text, common::kResultsHeadingLine);
  return text;
}

// One row per bin: the energy, then the incident column and the 18 counter columns.
template <class Field>
std::string rows_text(const RunConditions& conditions, const Tallies& tallies, Field field) {
  std::string text;
  const int bin_count = bin_count_for_voltage(conditions.tube_voltage_kv);
  // The bin count follows the tube voltage but never exceeds kEnergyBinCount, the tallies' bin
  // range.
  for (int bin = 1; bin <= bin_count && bin <= kEnergyBinCount; ++bin) {
    std::string row = format_fixed(bin_energy_kev(bin), 6, 1);
    row += ',';
    row += field(tallies.incident_count[bin]);
    for (int depth = 1; depth <= kDepthCount; ++depth) {
      // For each depth, the columns run from kPrimary to kTotal inclusive, one column per kind.
      // rows_are_whole expects the same count of fields.
      for (int kind = kPrimary; kind <= kTotal; ++kind) {
        row += ',';
        row += field(tallies.counter_tally[depth][kind][bin]);
      }
    }
    append_line(text, row);
  }
  return text;
}

// A summary or beam file holds a few kilobytes; anything much larger is not one.
constexpr std::size_t kMaxSummaryFileBytes = 1 << 20;

// The error of a shared reader's problem ("line 14: what") in a file of that name.
InputError read_error(const std::string& name, const std::string& problem) {
  int line = 0;
  const std::string_view prefix = "line ";
  const std::size_t colon = problem.find(": ");
  if (problem.rfind(prefix, 0) == 0 && colon != std::string::npos) {
    line = std::atoi(problem.c_str() + prefix.size());
    return InputError(name, line, problem.substr(colon + 2));
  }
  return InputError(name, 0, problem);
}

// The text of a results or uncertainty file as a table; InputError naming the file otherwise.
common::ResultsFileTable results_table(const std::string& text, const std::string& name) {
  std::string problem;  // "line 14: ..."
  std::optional<common::ResultsFileTable> table = common::parse_results_text(text, &problem);
  if (!table) throw read_error(name, problem);
  return std::move(*table);
}

common::SummaryFileTable summary_table(const std::string& text, const std::string& name) {
  std::string problem;
  std::optional<common::SummaryFileTable> table = common::parse_summary_text(text, &problem);
  if (!table) throw read_error(name, problem);
  return std::move(*table);
}

common::BeamFileTable beam_table(const std::string& text, const std::string& name) {
  std::string problem;
  std::optional<common::BeamFileTable> table = common::parse_beam_text(text, &problem);
  if (!table) throw read_error(name, problem);
  return *table;
}

// The rows of a results or uncertainty file: one line per bin, each the bin's energy and 19
// numbers not below zero (or a field of asterisks, a count too wide for its field).
bool rows_are_whole(std::string_view rows, int bin_count) {
  // Checks each line in turn. The line must end with CRLF. Its first field must equal the bin's
  // formatted energy. After leading spaces are removed, every field must parse in full as a finite
  // number not below zero, or be only asterisks. The line must have exactly two fields plus one
  // per depth and kind.
  for (int bin = 1; bin <= bin_count; ++bin) {
    const std::size_t end = rows.find(kLineEnd);
    if (end == std::string_view::npos) return false;
    std::string_view line = rows.substr(0, end);
    rows.remove_prefix(end + 2);
    std::size_t fields = 0;
    for (;;) {
      const std::size_t comma = line.find(',');
      std::string_view field = line.substr(0, comma);
      if (fields == 0 && field != format_fixed(bin_energy_kev(bin), 6, 1)) return false;
      while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
      // An all-asterisk field is what a fixed-width format gives for a number too wide for its
      // field. It passes without parsing.
      const bool stars = !field.empty() && field.find_first_not_of('*') == std::string_view::npos;
      double value = 0;
      const auto [stop, error] = std::from_chars(field.data(), field.data() + field.size(), value);
      if (!stars && (field.empty() || error != std::errc() || stop != field.data() + field.size() ||
                     !std::isfinite(value) || value < 0)) {
        return false;
      }
      ++fields;
      if (comma == std::string_view::npos) break;
      line.remove_prefix(comma + 1);
    }
    // With the 18 counter columns this is 20 fields: the energy, the incident column and the
    // counters.
    if (fields != 2 + static_cast<std::size_t>(kDepthCount * kKindCount)) return false;
  }
  // Any text after the expected rows, such as an extra row from a higher voltage, makes the file
  // not whole.
  return rows.empty();
}

}  // namespace

std::string results_file_text(const RunConditions& conditions, const Tallies& tallies) {
  // Counts are written 10 wide with no decimals. A count that is too wide becomes asterisks, which
  // rows_are_whole accepts.
  return condition_lines_text(conditions) +
         rows_text(conditions, tallies, [](double count) { return format_fixed(count, 10, 0); });
}

std::string sigma_file_text(const RunConditions& conditions, const Tallies& deviations) {
  return condition_lines_text(conditions) +
         rows_text(conditions, deviations, [](double sd) { return plain_decimal(sd); });
}

namespace {

// The '#' lines that open a summary: its title, the condition lines, the histories and CPU
// time, the spectrum file and how the numbers were made.
std::string summary_head(const std::string& title, const RunConditions& conditions, const RunResult& result,
                         const std::vector<std::string>& run_lines) {
  std::string text;
  auto comment = [&text](const std::string& line) { text += "# " + line + "\n"; };
  comment(title);
  std::string condition_text = condition_lines_text(conditions);
  std::size_t begin = 0;
  // Splits the CRLF condition text into its kConditionLineCount lines and prefixes each with
  // kSummaryConditionKey. run_files_mismatch finds the lines again by that key and compares them
  // with fresh condition text.
  for (int line = 0; line < common::kConditionLineCount; ++line) {
    const std::size_t end = condition_text.find(kLineEnd, begin);
    comment(std::string(common::kSummaryConditionKey) + condition_text.substr(begin, end - begin));
    begin = end + 2;
  }
  comment("histories: " + std::to_string(result.histories));
  char cpu[64];
  // CPU time is written with two decimals, for example 12.345 as "12.35".
  std::snprintf(cpu, sizeof cpu, "%.2f", result.cpu_seconds);
  comment(std::string("cpu_seconds: ") + cpu);
  if (!conditions.spectrum_file.empty()) {
    comment("spectrum_file: " + without_control_bytes(conditions.spectrum_file));
  }
  // Run lines are cleaned of control bytes so each stays one comment line. run_files_mismatch
  // looks for them word for word among the summary's comments.
  for (const std::string& line : run_lines) comment(without_control_bytes(line));
  return text;
}

// The summary's columns of one counter, after its place: the counts, ratio, mean energies and
// dosimetry with their standard uncertainties.
std::string summary_values_text(const RunResult& result, int counter) {
  const CounterSummary s = summarise_counter(result.statistics, counter);
  std::string text;
  // Fourteen quantities, each written as its value followed by its standard uncertainty: 28
  // columns after the counter's place columns.
  for (const ValueWithUncertainty* v :
       {&s.primary, &s.scatter, &s.total, &s.scatter_to_primary, &s.mean_kev_primary, &s.mean_kev_scatter,
        &s.mean_kev_total, &s.air_kerma_primary, &s.air_kerma_scatter, &s.air_kerma_total, &s.dose_primary,
        &s.dose_scatter, &s.dose_total, &s.kerma_scatter_to_primary}) {
    text += ',' + plain_decimal(v->value) + ',' + plain_decimal(v->sd);
  }
  return text;
}

std::string joined(const std::vector<std::string_view>& columns) {
  std::string text;
  // Puts a comma between columns but none before the first.
  for (const std::string_view column : columns) text += (text.empty() ? "" : ",") + std::string(column);
  return text;
}

std::vector<std::string_view> summary_columns_after(std::vector<std::string_view> leading) {
  leading.insert(leading.end(), common::kSummaryDosimetryColumns.begin(), common::kSummaryDosimetryColumns.end());
  return leading;
}

// A count of the counters' spectra: whole numbers as they are, others to ten significant digits.
std::string count_text(double count) {
  // Whole counts below 1e15 in magnitude print without decimals: 1234.0 gives "1234". Others, such
  // as 12.5, get ten significant digits from plain_decimal.
  if (count == std::floor(count) && std::fabs(count) < 1e15) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", count);
    return text;
  }
  return plain_decimal(count, 10);
}

// A bin's label in keV, "0.5" to "300.0".
std::string kev_text(int bin) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", bin_energy_kev(bin));
  return text;
}

}  // namespace

std::string summary_file_text(const RunConditions& conditions, const RunResult& result,
                              const std::vector<std::string>& run_lines, const std::string& results_name) {
  std::string text = summary_head("Per-depth summary of " + results_name, conditions, result, run_lines);
  auto comment = [&text](const std::string& line) { text += "# " + line + "\n"; };
  comment("units: primary, scatter and total are photon flights through the counter at that depth (a sphere 1 cm");
  comment("across on the beam axis) in the whole run, summed over all energy bins (the results file's incident");
  comment("column instead counts the source photons entering the phantom within 0.5 cm of the axis);");
  comment("scatter_to_primary is scatter / primary; mean_kev_* are the count-weighted mean bin energies in keV, a");
  comment("bin's energy being its upper edge; air_kerma_*_ugy is the air kerma and dose_*_ugy the absorbed dose in");
  comment(std::string("the phantom material (") + (conditions.phantom_code == 1 ? "water" : "ICRU soft tissue") +
          ", its collision kerma) at the counter, in microgray for the run's simulated fluence: the");
  comment("flights' fluence (flights / (pi 0.5^2) cm^-2) times E mu_en/rho(E) at each flight's own energy (mu_en/rho");
  comment("of NIST SRD 126 from mu_en.dat); kerma_scatter_to_primary is air_kerma_scatter / air_kerma_primary;");
  comment("every *_sd is one standard uncertainty (history by history, stratified by source bin; ratios and means");
  comment("include the covariances of their parts); the beam's quality is in the _beam.csv beside this file");
  text += joined(summary_columns_after({common::kSummaryColumns.begin(), common::kSummaryColumns.end()})) + "\n";
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    // The depth counters are numbered 1 to kDepthCount. Each row starts with that counter's depth
    // in cm, to one decimal.
    text += plain_decimal(kCounterDepthCm[depth], 1) + summary_values_text(result, depth) + "\n";
  }
  return text;
}

std::string counters_summary_text(const RunConditions& conditions, const RunResult& result,
                                  const std::vector<std::string>& run_lines, const std::string& results_name) {
  std::string text = summary_head("Counter summary of " + results_name, conditions, result, run_lines);
  auto comment = [&text](const std::string& line) { text += "# " + line + "\n"; };
  comment("units: one row per counter of the run besides the six on the beam axis: its name, its centre in cm (x and");
  comment("y across the beam, depth_cm below the entrance surface) and its radius; primary, scatter and total are");
  comment("photon flights through that sphere in the whole run, summed over all energy bins; the other columns are");
  comment(std::string("those of the per-depth summary: air kerma and the absorbed dose in the phantom material (") +
          (conditions.phantom_code == 1 ? "water" : "ICRU soft tissue") + ") in microgray,");
  comment("from the flights' fluence (flights / (pi radius^2) cm^-2) times E mu_en/rho(E); every *_sd is one standard");
  comment("uncertainty; the spectra of the counters are in the _counters.csv beside this file");
  text += joined(summary_columns_after(common::counters_summary_leading_columns())) + "\n";
  for (std::size_t i = 0; i < result.extra_counters.size(); ++i) {
    const CounterSphere& counter = result.extra_counters[i];
    text += counter.name + ',' + shortest_decimal(counter.x_cm) + ',' + shortest_decimal(counter.y_cm) + ',' +
            shortest_decimal(counter.depth_cm) + ',' + shortest_decimal(counter.radius_cm) +
            summary_values_text(result, kDepthCount + 1 + static_cast<int>(i)) + "\n";
  }
  return text;
}

std::string counter_spectra_text(const RunResult& result) {
  const RunStatistics& statistics = result.statistics;
  const CellLayout& layout = statistics.layout;
  std::string text = joined({common::kCounterSpectraColumns.begin(), common::kCounterSpectraColumns.end()}) + "\n";
  for (std::size_t i = 0; i < result.extra_counters.size(); ++i) {
    const CounterSphere& counter = result.extra_counters[i];
    const int number = kDepthCount + 1 + static_cast<int>(i);
    const std::string place = counter.name + ',' + shortest_decimal(counter.x_cm) + ',' +
                              shortest_decimal(counter.y_cm) + ',' + shortest_decimal(counter.depth_cm) + ',';
    // Each extra counter gets one row per bin of the layout, so the file has counters times bins
    // rows.
    for (int bin = 1; bin <= layout.bin_count(); ++bin) {
      std::string row = place + kev_text(bin);
      for (int kind = kPrimary; kind <= kTotal; ++kind) {
        const auto cell = static_cast<std::size_t>(layout.counter_cell(number, kind, bin));
        // For each kind the count is followed by its standard uncertainty, the square root of the
        // cell's variance.
        row += ',' + count_text(statistics.tally[cell]) + ',' + plain_decimal(std::sqrt(statistics.variance[cell]));
      }
      text += row + "\n";
    }
  }
  return text;
}

std::string beam_file_text(const RunResult& result) {
  const BeamQuality& beam = result.beam;
  const ValueWithUncertainty backscatter = backscatter_factor(result);
  // In the order of common::kBeamQuantities; every value but the backscatter factor is exact.
  const std::array<ValueWithUncertainty, common::kBeamQuantities.size()> values = {{
      {beam.hvl1_al_mm, 0.0},
      {beam.hvl2_al_mm, 0.0},
      {beam.homogeneity_coefficient, 0.0},
      {beam.hvl1_cu_mm, 0.0},
      {beam.mean_energy_kev, 0.0},
      {beam.effective_energy_kev, 0.0},
      {beam.air_kerma_free_in_air_ugy, 0.0},
      backscatter,
  }};
  std::string text = std::string(common::kBeamHeading) + "\n";
  for (std::size_t q = 0; q < values.size(); ++q) {
    // A quantity that is not finite (a half-value layer that could not be found, say) keeps
    // plain_decimal's text for the value, and its uncertainty field is left empty.
    const bool defined = std::isfinite(values[q].value);
    text += std::string(common::kBeamQuantities[q].name) + ',' + plain_decimal(values[q].value) + ',' +
            (defined ? plain_decimal(values[q].sd) : std::string()) + ',' +
            std::string(common::kBeamQuantities[q].unit) + "\n";
  }
  return text;
}

std::filesystem::path companion_file(const std::filesystem::path& results_file, std::string_view suffix) {
  return results_file.parent_path() / common::companion_name(results_file.filename().string(), suffix);
}

std::vector<FileText> companion_texts(const RunConditions& conditions, const std::filesystem::path& results_file,
                                      const RunResult& result, const std::vector<std::string>& run_lines) {
  // The uncertainty, summary and beam companions are always written. The two counter files are
  // added only when the run has extra counters.
  std::vector<FileText> texts = {
      {companion_file(results_file, common::kSigmaSuffix), sigma_file_text(conditions, result.deviations)},
      {companion_file(results_file, common::kSummarySuffix),
       summary_file_text(conditions, result, run_lines, results_file.filename().string())},
      {companion_file(results_file, common::kBeamSuffix), beam_file_text(result)}};
  if (!result.extra_counters.empty()) {
    texts.push_back({companion_file(results_file, common::kCountersSuffix), counter_spectra_text(result)});
    texts.push_back({companion_file(results_file, common::kCountersSummarySuffix),
                     counters_summary_text(conditions, result, run_lines, results_file.filename().string())});
  }
  return texts;
}

void write_run_files(const RunConditions& conditions, const std::filesystem::path& results_file,
                     const RunResult& result, const std::vector<std::string>& run_lines) {
  // The results file and all its companions are handed to write_files_replacing together.
  write_files_replacing({results_file, results_file_text(conditions, result.tallies)},
                        companion_texts(conditions, results_file, result, run_lines));
  if (result.extra_counters.empty()) {
    // The counter files of an earlier run of this name belonged to the results file just
    // replaced: they go with it.
    for (const std::string_view suffix : {common::kCountersSuffix, common::kCountersSummarySuffix}) {
      std::error_code ignored;
      // Errors are ignored, so a counter file that is absent, or cannot be removed, does not stop
      // the run.
      std::filesystem::remove(companion_file(results_file, suffix), ignored);
    }
  }
}

// Returns empty when the files on disc could serve as this run's output, and otherwise the first
// reason they cannot. First, the results and uncertainty files must start with exactly the present
// condition text and hold whole rows. Then the summary must have one row per depth counter, the
// same condition lines and every run line. Finally the other companions must be present, with
// counter files exactly when extra counters are asked for.
std::string run_files_mismatch(const RunConditions& conditions, const std::filesystem::path& results_file,
                               const std::vector<std::string>& run_lines, bool extra_counters) {
  // The largest results file has 600 rows of about 220 bytes.
  constexpr std::size_t kMaxRunFileBytes = 1 << 20;
  const std::string head = condition_lines_text(conditions);
  // This is the same cap on bins as rows_text, so a file written for these conditions has exactly
  // this many rows.
  const int bin_count = std::min(bin_count_for_voltage(conditions.tube_voltage_kv), kEnergyBinCount);
  std::string text;
  std::string problem;
  for (const std::filesystem::path& file : {results_file, companion_file(results_file, common::kSigmaSuffix)}) {
    const std::string name = file.filename().string();
    // A file that cannot be read returns its name with the reader's problem. The text buffer is
    // reused for each file.
    if (!read_regular_file(file, kMaxRunFileBytes, text, problem)) return name + " is " + problem;
    if (text.compare(0, head.size(), head) != 0) return name + " states other conditions";
    if (!rows_are_whole(std::string_view(text).substr(head.size()), bin_count)) return name + " is not whole";
  }
  const std::filesystem::path summary = companion_file(results_file, common::kSummarySuffix);
  const std::string summary_name = summary.filename().string();
  if (!read_regular_file(summary, kMaxRunFileBytes, text, problem)) return summary_name + " is " + problem;
  const auto table = common::parse_summary_text(text, nullptr);
  if (!table || table->rows.size() != static_cast<std::size_t>(kDepthCount)) return summary_name + " is not whole";
  std::vector<std::string> stated;
  for (const std::string& comment : table->comments) {
    if (comment.rfind(common::kSummaryConditionKey, 0) == 0) {
      stated.push_back(comment.substr(common::kSummaryConditionKey.size()) + kLineEnd);
    }
  }
  std::string stated_head;
  for (const std::string& line : stated) stated_head += line;
  // Exactly kConditionLineCount condition comments are required, and joined with CRLF they must
  // match the start of the fresh condition text. A summary written under other conditions or cut
  // short fails here.
  if (stated.size() != common::kConditionLineCount || head.compare(0, stated_head.size(), stated_head) != 0) {
    return summary_name + " states other conditions";
  }
  for (const std::string& line : run_lines) {
    if (std::find(table->comments.begin(), table->comments.end(), line) == table->comments.end()) {
      // Only the part of the line before " (" is shown. For example, "x (y)" reports "x expected".
      return summary_name + " was made another way (" + line.substr(0, line.find(" (")) + " expected)";
    }
  }
  // Companions that only need to be there; the counter files exactly when the run has extra
  // counters.
  for (const std::string_view suffix : common::kCompanionSuffixes) {
    const std::filesystem::path file = companion_file(results_file, suffix);
    const bool counter_file = suffix == common::kCountersSuffix || suffix == common::kCountersSummarySuffix;
    std::error_code error;
    const bool there = std::filesystem::is_regular_file(file, error);
    // A missing companion counts unless it is a counter file and the run has no extra counters. A
    // counter file that is present when the run has none is also a mismatch.
    if (!there && (!counter_file || extra_counters)) return file.filename().string() + " is missing";
    if (there && counter_file && !extra_counters) return file.filename().string() + " is of a run with extra counters";
  }
  return {};
}

std::string results_name_problem(const std::filesystem::path& results_file,
                                 const std::vector<std::filesystem::path>& inputs) {
  const std::string name = results_file.filename().string();
  for (const std::string_view suffix : common::kCompanionSuffixes) {
    // Matched ignoring case, so a name like "RUN_SUMMARY.CSV" still counts as ending like a
    // companion, whatever the suffixes are.
    if (common::ends_with_ignoring_case(name, suffix)) {
      return "the results file name \"" + name + "\" ends like a companion file (\"" + std::string(suffix) +
             "\", written beside every results file); expected another name";
    }
  }
  std::vector<std::string_view> input_names(kDataFileNames.begin(), kDataFileNames.end());
  input_names.push_back(common::kRunConditionsFileName);
  for (const std::string_view input : input_names) {
    // Equal length together with a case-insensitive suffix match means the whole name equals the
    // input's name, ignoring case.
    if (name.size() == input.size() && common::ends_with_ignoring_case(name, input)) {
      return "the results file name \"" + name + "\" is the name of an input of the engine; expected another name";
    }
  }
  std::error_code error;
  for (const std::filesystem::path& input : inputs) {
    // The same file, or (for one not there yet) the same name.
    if (std::filesystem::equivalent(input, results_file, error) ||
        input.lexically_normal() == results_file.lexically_normal()) {
      return "the results file " + results_file.string() + " is an input of this run (" + input.string() +
             "); expected another name";
    }
  }
  return {};
}

std::string results_place_problem(const std::filesystem::path& results_file) {
  std::error_code error;
  // A bare file name is written in the current folder.
  const std::filesystem::path folder = results_file.parent_path().empty() ? "." : results_file.parent_path();
  if (!std::filesystem::is_directory(folder, error)) {
    return "cannot write " + results_file.string() + ": the folder " + folder.string() + " does not exist";
  }
  std::vector<std::filesystem::path> files{results_file};
  for (const std::string_view suffix : common::kCompanionSuffixes)
    files.push_back(companion_file(results_file, suffix));
  for (const std::filesystem::path& file : files) {
    // The results file and every companion, counter files included, are checked whether or not
    // this run writes them. The first problem found is reported with that file's path.
    if (const std::string problem = replacing_problem(file); !problem.empty()) return file.string() + " " + problem;
  }
  return {};
}

RunFileTables read_run_files(const std::filesystem::path& results_file) {
  RunFileTables tables;
  const std::string name = results_file.string();
  // The results file must exist and parse. Each companion below is read only when it exists, and
  // its errors name the companion itself.
  tables.results = results_table(read_regular_file(results_file, common::kMaxResultsFileBytes, "results file"), name);
  std::error_code error;
  const std::filesystem::path sigma = companion_file(results_file, common::kSigmaSuffix);
  if (std::filesystem::exists(sigma, error)) {
    tables.sigma =
        results_table(read_regular_file(sigma, common::kMaxResultsFileBytes, "uncertainty file"), sigma.string());
    // The uncertainty file must have as many rows as the results file. Otherwise an InputError
    // names both counts.
    if (tables.sigma->rows.size() != tables.results.rows.size()) {
      throw InputError(sigma.string(), 0,
                       "expected the " + std::to_string(tables.results.rows.size()) + " rows of " +
                           results_file.filename().string() + ", found " + std::to_string(tables.sigma->rows.size()));
    }
  }
  const std::filesystem::path summary = companion_file(results_file, common::kSummarySuffix);
  if (std::filesystem::exists(summary, error)) {
    tables.summary = summary_table(read_regular_file(summary, kMaxSummaryFileBytes, "summary file"), summary.string());
  }
  const std::filesystem::path beam = companion_file(results_file, common::kBeamSuffix);
  if (std::filesystem::exists(beam, error)) {
    tables.beam = beam_table(read_regular_file(beam, kMaxSummaryFileBytes, "beam file"), beam.string());
  }
  return tables;
}

RunFileTables run_file_tables(const RunConditions& conditions, const RunResult& result,
                              const std::vector<std::string>& run_lines, const std::string& results_name) {
  RunFileTables tables;
  // The freshly made texts go through the same parsers as the files on disc, so both paths yield
  // tables of one form. The names given serve only in error messages.
  tables.results = results_table(results_file_text(conditions, result.tallies), results_name);
  tables.sigma = results_table(sigma_file_text(conditions, result.deviations),
                               common::companion_name(results_name, common::kSigmaSuffix));
  tables.summary = summary_table(summary_file_text(conditions, result, run_lines, results_name),
                                 common::companion_name(results_name, common::kSummarySuffix));
  tables.beam = beam_table(beam_file_text(result), common::companion_name(results_name, common::kBeamSuffix));
  return tables;
}

}  // namespace drevik
