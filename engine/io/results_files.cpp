#include "io/results_files.h"

#include <cstdio>

#include "condition_lines.h"
#include "file_names.h"
#include "summary_file.h"
#include "foundation/fixed_format.h"
#include "io/atomic_file.h"
#include "io/run_conditions_file.h"
#include "transport/counter_geometry.h"

namespace drevik {

namespace {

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
  append_line(text, from_file            ? common::kSpectrumFileLine
                    : rectification == 1 ? common::kConstantPotentialLine
                    : rectification == 2 ? common::kThreePhaseLine
                                         : common::kSinglePhaseLine);
  auto labelled = [&text](std::string_view label, const std::string& value, std::string_view unit) {
    append_line(text, std::string(label) + value + std::string(unit));
  };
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
    comment("condition:" + condition_text.substr(begin, end - begin));
    begin = end + 2;
  }
  comment("histories: " + std::to_string(result.histories));
  char cpu[64];
  std::snprintf(cpu, sizeof cpu, "%.2f", result.cpu_seconds);
  comment(std::string("cpu_seconds: ") + cpu);
  if (!conditions.spectrum_file.empty()) {
    comment("spectrum_file: " + without_control_bytes(conditions.spectrum_file));
  }
  for (const std::string& line : run_lines) comment(line);
  comment("units: primary, scatter and total are photon flights through the counter at that depth (a sphere 1 cm");
  comment("across on the beam axis) in the whole run, summed over all energy bins (the results file's incident");
  comment("column instead counts the source photons entering the phantom within 0.5 cm of the axis);");
  comment("scatter_to_primary is scatter / primary; mean_kev_* are the count-weighted mean bin energies in keV, a");
  comment("bin's energy being its upper edge; every *_sd is one standard uncertainty (history by history,");
  comment("stratified by source bin; ratio and means include the covariances of their parts)");
  std::string heading;
  for (const std::string_view column : common::kSummaryColumns) heading += (heading.empty() ? "" : ",") + std::string(column);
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

void write_run_files(const RunConditions& conditions, const std::filesystem::path& results_file,
                     const RunResult& result, const std::vector<std::string>& run_lines) {
  write_file_replacing(companion_file(results_file, common::kSigmaSuffix),
                       sigma_file_text(conditions, result.deviations));
  write_file_replacing(companion_file(results_file, common::kSummarySuffix),
                       summary_file_text(conditions, result, run_lines, results_file.filename().string()));
  write_file_replacing(results_file, results_file_text(conditions, result.tallies));
}

}  // namespace drevik
