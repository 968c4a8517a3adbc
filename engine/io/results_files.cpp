#include "io/results_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "condition_lines.h"
#include "file_names.h"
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

constexpr const char* kLineEnd = "\r\n";

void append_line(std::string& text, std::string_view line) {
  text += line;
  text += kLineEnd;
}

// The ten condition lines and the heading line shared by the results and uncertainty files.
std::string condition_lines_text(const RunConditions& conditions) {
  std::string text;
  const int rectification = conditions.rectification_code;
  append_line(text, rectification == 1   ? common::kConstantPotentialLine
                    : rectification == 2 ? common::kThreePhaseLine
                                         : common::kSinglePhaseLine);
  auto labelled = [&text](std::string_view label, const std::string& value, std::string_view unit) {
    append_line(text, std::string(label) + value + std::string(unit));
  };
  labelled(common::kTubePotentialLabel, format_fixed(conditions.tube_voltage_kv, 6, 1), " [kV]");
  labelled(common::kTargetAngleLabel, format_fixed(conditions.target_angle_deg, 6, 1), " [deg]");
  labelled(common::kInherentFiltrationLabel, format_fixed(conditions.inherent_filtration_mm, 6, 3), " [mmAl eq.]");
  labelled(common::kAlFilterLabel, format_fixed(conditions.al_filter_mm, 6, 3), " [mm]");
  labelled(common::kCuFilterLabel, format_fixed(conditions.cu_filter_mm, 6, 3), " [mm]");
  labelled(common::kFieldDiameterLabel, format_fixed(conditions.field_diameter_cm, 6, 1), " [cm]");
  labelled(common::kFluenceLabel, format_fixed(conditions.photons_per_cm2, 11, 0), "");
  append_line(text, conditions.formula_code == 1 ? common::kBirchLine : common::kTuckerLine);
  append_line(text, conditions.phantom_code == 1 ? common::kWaterLine : common::kSoftTissueLine);
  append_line(text, common::kResultsHeadingLine);
  return text;
}

// One row per bin: the energy, then the incident column and the 18 counter columns.
template <class Field>
std::string rows_text(const RunConditions& conditions, const Tallies& tallies, Field field) {
  std::string text;
  const int bin_count = bin_count_for_voltage(conditions.tube_voltage_kv);
  for (int bin = 1; bin <= bin_count && bin <= kEnergyBinCount; ++bin) {
    std::string row = format_fixed(bin_energy_kev(bin), 6, 1);
    row += ',';
    row += field(tallies.incident_count[bin]);
    for (int depth = 1; depth <= kDepthCount; ++depth) {
      for (int kind = kPrimary; kind <= kTotal; ++kind) {
        row += ',';
        row += field(tallies.counter_tally[depth][kind][bin]);
      }
    }
    append_line(text, row);
  }
  return text;
}

// The rows of a results or uncertainty file: one line per bin, each the bin's energy and 19
// numbers not below zero (or a field of asterisks, a count too wide for its field).
bool rows_are_whole(std::string_view rows, int bin_count) {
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
    if (fields != 2 + static_cast<std::size_t>(kDepthCount * kKindCount)) return false;
  }
  return rows.empty();
}

}  // namespace

std::string results_file_text(const RunConditions& conditions, const Tallies& tallies) {
  return condition_lines_text(conditions) +
         rows_text(conditions, tallies, [](double count) { return format_fixed(count, 10, 0); });
}

std::string sigma_file_text(const RunConditions& conditions, const Tallies& deviations) {
  return condition_lines_text(conditions) +
         rows_text(conditions, deviations, [](double sd) { return plain_decimal(sd); });
}

std::string summary_file_text(const RunConditions& conditions, const RunResult& result,
                              const std::vector<std::string>& run_lines, const std::string& results_name) {
  std::string text;
  auto comment = [&text](const std::string& line) { text += "# " + line + "\n"; };
  comment("Per-depth summary of " + results_name);
  std::string condition_text = condition_lines_text(conditions);
  std::size_t begin = 0;
  for (int line = 0; line < common::kConditionLineCount; ++line) {
    const std::size_t end = condition_text.find(kLineEnd, begin);
    comment(std::string(common::kSummaryConditionKey) + condition_text.substr(begin, end - begin));
    begin = end + 2;
  }
  comment("histories: " + std::to_string(result.histories));
  char cpu[64];
  std::snprintf(cpu, sizeof cpu, "%.2f", result.cpu_seconds);
  comment(std::string("cpu_seconds: ") + cpu);
  for (const std::string& line : run_lines) comment(line);
  comment("units: primary, scatter and total are photon flights through the counter at that depth (a sphere 1 cm");
  comment("across on the beam axis) in the whole run, summed over all energy bins (the results file's incident");
  comment("column instead counts the source photons entering the phantom within 0.5 cm of the axis);");
  comment("scatter_to_primary is scatter / primary; mean_kev_* are the count-weighted mean bin energies in keV, a");
  comment("bin's energy being its upper edge; every *_sd is one standard uncertainty (history by history,");
  comment("stratified by source bin; ratio and means include the covariances of their parts)");
  std::string heading;
  for (const std::string_view column : common::kSummaryColumns)
    heading += (heading.empty() ? "" : ",") + std::string(column);
  text += heading + "\n";
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    const DepthSummary s = summarise_depth(result.statistics, depth);
    std::string row = plain_decimal(s.depth_cm, 1);
    for (const ValueWithUncertainty* v : {&s.primary, &s.scatter, &s.total, &s.scatter_to_primary, &s.mean_kev_primary,
                                          &s.mean_kev_scatter, &s.mean_kev_total}) {
      row += ',' + plain_decimal(v->value) + ',' + plain_decimal(v->sd);
    }
    text += row + "\n";
  }
  return text;
}

std::filesystem::path companion_file(const std::filesystem::path& results_file, std::string_view suffix) {
  return results_file.parent_path() / common::companion_name(results_file.filename().string(), suffix);
}

std::vector<FileText> companion_texts(const RunConditions& conditions, const std::filesystem::path& results_file,
                                      const RunResult& result, const std::vector<std::string>& run_lines) {
  return {{companion_file(results_file, common::kSigmaSuffix), sigma_file_text(conditions, result.deviations)},
          {companion_file(results_file, common::kSummarySuffix),
           summary_file_text(conditions, result, run_lines, results_file.filename().string())}};
}

void write_run_files(const RunConditions& conditions, const std::filesystem::path& results_file,
                     const RunResult& result, const std::vector<std::string>& run_lines) {
  write_files_replacing({results_file, results_file_text(conditions, result.tallies)},
                        companion_texts(conditions, results_file, result, run_lines));
}

std::string run_files_mismatch(const RunConditions& conditions, const std::filesystem::path& results_file,
                               const std::vector<std::string>& run_lines) {
  // The largest results file has 600 rows of about 220 bytes.
  constexpr std::size_t kMaxRunFileBytes = 1 << 20;
  const std::string head = condition_lines_text(conditions);
  const int bin_count = std::min(bin_count_for_voltage(conditions.tube_voltage_kv), kEnergyBinCount);
  std::string text;
  std::string problem;
  for (const std::filesystem::path& file : {results_file, companion_file(results_file, common::kSigmaSuffix)}) {
    const std::string name = file.filename().string();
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
  if (stated.size() != common::kConditionLineCount || head.compare(0, stated_head.size(), stated_head) != 0) {
    return summary_name + " states other conditions";
  }
  for (const std::string& line : run_lines) {
    if (std::find(table->comments.begin(), table->comments.end(), line) == table->comments.end()) {
      return summary_name + " was made another way (" + line.substr(0, line.find(" (")) + " expected)";
    }
  }
  // Companions that only need to be there.
  for (const std::string_view suffix : common::kCompanionSuffixes) {
    const std::filesystem::path file = companion_file(results_file, suffix);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return file.filename().string() + " is missing";
  }
  return {};
}

std::string results_name_problem(const std::filesystem::path& results_file,
                                 const std::vector<std::filesystem::path>& inputs) {
  const std::string name = results_file.filename().string();
  for (const std::string_view suffix : common::kCompanionSuffixes) {
    if (common::ends_with_ignoring_case(name, suffix)) {
      return "the results file name \"" + name + "\" ends like a companion file (\"" + std::string(suffix) +
             "\", written beside every results file); expected another name";
    }
  }
  std::vector<std::string_view> input_names(kDataFileNames.begin(), kDataFileNames.end());
  input_names.push_back(common::kRunConditionsFileName);
  for (const std::string_view input : input_names) {
    if (name.size() == input.size() && common::ends_with_ignoring_case(name, input)) {
      return "the results file name \"" + name + "\" is the name of an input of the engine; expected another name";
    }
  }
  std::error_code error;
  for (const std::filesystem::path& input : inputs) {
    if (std::filesystem::equivalent(input, results_file, error)) {
      return "the results file " + results_file.string() + " is an input of this run (" + input.string() +
             "); expected another name";
    }
  }
  return {};
}

std::string results_place_problem(const std::filesystem::path& results_file) {
  std::error_code error;
  const std::filesystem::path folder = results_file.parent_path().empty() ? "." : results_file.parent_path();
  if (!std::filesystem::is_directory(folder, error)) {
    return "cannot write " + results_file.string() + ": the folder " + folder.string() + " does not exist";
  }
  std::vector<std::filesystem::path> files{results_file};
  for (const std::string_view suffix : common::kCompanionSuffixes)
    files.push_back(companion_file(results_file, suffix));
  for (const std::filesystem::path& file : files) {
    if (const std::string problem = replacing_problem(file); !problem.empty()) return file.string() + " " + problem;
  }
  return {};
}

}  // namespace drevik
