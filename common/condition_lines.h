// The ten condition lines at the top of a results file (and of its "_sigma.csv"), and the
// column heading line after them: written by the engine, read back by the viewer, the
// summary and the front end's tools. The labels are the files' own, byte for byte.
#pragma once

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace drevik::common {

inline constexpr int kConditionLineCount = 10;

// Line 1: the rectification, by code 1, 2, anything else.
inline constexpr std::string_view kConstantPotentialLine = " Constant potential rectification";
inline constexpr std::string_view kThreePhaseLine = " Three-phase full-wave rectification 12-peak";
inline constexpr std::string_view kSinglePhaseLine = " Single-phase full-wave rectification";
// Lines 2 to 8: a label, the value in a fixed-width field, a unit (none for the fluence).
inline constexpr std::string_view kTubePotentialLabel = " Tube potential = ";
inline constexpr std::string_view kTargetAngleLabel = " Target angle   = ";
inline constexpr std::string_view kInherentFiltrationLabel = " Inherent filtration = ";
inline constexpr std::string_view kAlFilterLabel = " Aliminum filter = ";
inline constexpr std::string_view kCuFilterLabel = " Copper filter   = ";
inline constexpr std::string_view kFieldDiameterLabel = " Field diameter  = ";
inline constexpr std::string_view kFluenceLabel = " Incident photons/cm2  = ";
// Line 9: the formula by code 1, anything else; line 10: the phantom by code 1, anything else.
inline constexpr std::string_view kBirchLine = " by Birch formula";
inline constexpr std::string_view kTuckerLine = " by Tucker formula";
inline constexpr std::string_view kWaterLine = " in water phantom";
inline constexpr std::string_view kSoftTissueLine = " in ICRU Soft-tissue phantom";

// A run whose incident spectrum comes from a file instead of the tube model: line 1 says so,
// line 2 states the spectrum's highest energy (the top of its highest source bin with photons)
// as the tube potential, lines 3 to 6 keep their labels with kNotAppliedText in place of the
// target angle and filters, which the run does not apply, and line 9 names the file (its name
// without folders, control bytes shown as '?').
inline constexpr std::string_view kSpectrumFileLine = " Incident spectrum from a file, no tube model";
inline constexpr std::string_view kNotAppliedText = "not applied";
inline constexpr std::string_view kSpectrumFileNamePrefix = " by spectrum file ";

// Line 11: the column headings of the rows (the energy, the incident column, then primary,
// scatter and total at each depth).
inline constexpr std::string_view kResultsHeadingLine =
    " keV,incident,0cm P,0cm S,0cm P+S,2cm P,2cm S,2cm P+S,  5cm P,5cm S,5cm P+S,10cm P,10cm S,10cm P+S,"
    "15cm P,15cm S,15cm P+S,20cm P,20cm S,20cm P+S";

// What the condition lines state, as far as each line can be read; a line that is not what
// its place expects leaves its value empty.
struct StatedConditions {
  std::optional<int> rectification_code;
  std::optional<double> tube_voltage_kv;
  std::optional<double> target_angle_deg;
  std::optional<double> inherent_filtration_mm;
  std::optional<double> al_filter_mm;
  std::optional<double> cu_filter_mm;
  std::optional<double> field_diameter_cm;
  std::optional<double> photons_per_cm2;
  std::optional<int> formula_code;
  std::optional<int> phantom_code;
  // The spectrum file named on line 9 when the run's spectrum came from one (the tube model's
  // lines are then left empty).
  std::optional<std::string> spectrum_file;

  // Whether every line was read: the tube model's, or those of a run with a spectrum file.
  [[nodiscard]] bool complete() const {
    const bool beam_and_phantom = tube_voltage_kv && field_diameter_cm && photons_per_cm2 && phantom_code;
    const bool tube_model = rectification_code && target_angle_deg && inherent_filtration_mm && al_filter_mm &&
                            cu_filter_mm && formula_code;
    return beam_and_phantom && (tube_model || spectrum_file);
  }
};

namespace detail {

inline std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

// The number after a line's label: blanks, then a decimal number (".200" included); the rest
// of the line (its unit) is not looked at.
inline std::optional<double> labelled_value(std::string_view line, std::string_view label) {
  line = without_line_end(line);
  if (line.substr(0, label.size()) != label) return std::nullopt;
  std::string_view rest = line.substr(label.size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc() || end == rest.data()) return std::nullopt;
  return value;
}

inline std::optional<int> line_code(std::string_view line, std::initializer_list<std::string_view> by_code) {
  line = without_line_end(line);
  int code = 1;
  for (const std::string_view text : by_code) {
    if (line == text) return code;
    ++code;
  }
  return std::nullopt;
}

}  // namespace detail

// Reads the ten condition lines (line ends may be left on).
inline StatedConditions read_condition_lines(const std::array<std::string_view, kConditionLineCount>& lines) {
  StatedConditions stated;
  stated.rectification_code = detail::line_code(lines[0], {kConstantPotentialLine, kThreePhaseLine, kSinglePhaseLine});
  stated.tube_voltage_kv = detail::labelled_value(lines[1], kTubePotentialLabel);
  stated.target_angle_deg = detail::labelled_value(lines[2], kTargetAngleLabel);
  stated.inherent_filtration_mm = detail::labelled_value(lines[3], kInherentFiltrationLabel);
  stated.al_filter_mm = detail::labelled_value(lines[4], kAlFilterLabel);
  stated.cu_filter_mm = detail::labelled_value(lines[5], kCuFilterLabel);
  stated.field_diameter_cm = detail::labelled_value(lines[6], kFieldDiameterLabel);
  stated.photons_per_cm2 = detail::labelled_value(lines[7], kFluenceLabel);
  stated.formula_code = detail::line_code(lines[8], {kBirchLine, kTuckerLine});
  stated.phantom_code = detail::line_code(lines[9], {kWaterLine, kSoftTissueLine});
  const std::string_view line9 = detail::without_line_end(lines[8]);
  if (detail::without_line_end(lines[0]) == kSpectrumFileLine &&
      line9.substr(0, kSpectrumFileNamePrefix.size()) == kSpectrumFileNamePrefix) {
    stated.spectrum_file = std::string(line9.substr(kSpectrumFileNamePrefix.size()));
  }
  return stated;
}

// Whether a line is the results file's heading line (line ends may be left on).
inline bool is_results_heading_line(std::string_view line) {
  return detail::without_line_end(line) == kResultsHeadingLine;
}

}  // namespace drevik::common
