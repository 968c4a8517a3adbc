/*
 * Reads the run conditions as eleven lines: seven real numbers, three integer codes, then the
 * results file name. Two tables of member pointers drive the reading, so each line's field and the
 * wording of its errors live in one place. Parsing and range checking are separate steps:
 * read_run_conditions accepts any number that parses, and check_run_conditions later refuses
 * values outside their ranges. default_run_conditions builds the same struct without a file, and
 * results_file_name_text recovers the name from its blank-padded fixed field.
 */
#include "io/run_conditions_file.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "foundation/errors.h"
#include "foundation/fixed_fields.h"
#include "foundation/text_escape.h"
#include "io/input_file.h"
#include "transport/geometry.h"

namespace drevik {

namespace {

// The field must fit the phantom's entrance face; a wider field only adds photons that
// miss the phantom, and the field's photon count grows with its area.
constexpr auto kMaxFieldDiameterCm = static_cast<float>(common::kMaxFieldDiameterCm);
// The largest field diameter must equal twice the phantom radius, so a change to either constant
// that breaks this stops the build.
static_assert(kMaxFieldDiameterCm == 2.0F * kPhantomRadiusCm);
constexpr auto kMaxTargetAngleDeg = static_cast<float>(common::kMaxTargetAngleDeg);

// One real-valued line: the member it fills, and the phrase that follows "expected" in its error
// messages.
struct RealLine {
  float RunConditions::*field;
  const char* what;
};

// Lines 1..7 in file order.
constexpr RealLine kRealLines[] = {
    {&RunConditions::tube_voltage_kv, "the tube voltage in kV"},
    {&RunConditions::target_angle_deg, "the target angle in degrees"},
    {&RunConditions::inherent_filtration_mm, "the inherent filtration in mm Al"},
    {&RunConditions::al_filter_mm, "the added aluminium filter in mm"},
    {&RunConditions::cu_filter_mm, "the added copper filter in mm"},
    {&RunConditions::field_diameter_cm, "the field diameter in cm"},
    {&RunConditions::photons_per_cm2, "the incident photons per cm2"},
};

// One integer line, in the same form as RealLine; the table's order is the file's order.
struct CodeLine {
  std::int32_t RunConditions::*field;
  const char* what;
};

// Lines 8..10: formula, then rectification, then phantom.
constexpr CodeLine kCodeLines[] = {
    {&RunConditions::formula_code, "the formula code (an integer)"},
    {&RunConditions::rectification_code, "the rectification code (an integer)"},
    {&RunConditions::phantom_code, "the phantom code (an integer)"},
};

// The length of a name line without its trailing blanks.
std::size_t trimmed_name_length(std::string_view text) {
  // Only spaces count as trailing blanks, not tabs: for "ab  " last is 1 and the length is 2, and
  // an empty or all-blank text gives 0.
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : last + 1;
}

// Drops a CR and quotes at most 40 bytes of a bad line, so a long line does not flood the message.
std::string shown(std::string_view line) {
  line = without_carriage_return(line);
  constexpr std::size_t kShownBytes = 40;
  return "\"" + std::string(line.substr(0, kShownBytes)) + "\"";
}

}  // namespace

RunConditions read_run_conditions(const std::filesystem::path& file, Charset charset) {
  const std::string name = file.filename().string();
  std::string problem;
  std::ifstream in = open_regular_input(file, problem);
  if (!problem.empty()) throw InputError(name, 0, "cannot open the run-conditions file (" + problem + ")");
  return read_run_conditions(in, name, charset);
}

RunConditions read_run_conditions(std::istream& in, const std::string& name, Charset charset) {
  RunConditions conditions;
  std::string line;
  int line_number = 0;
  // Counts the line before reading it, so errors name 1-based lines, and refuses both a missing
  // line and an over-long one before the caller parses `line`.
  auto next_line = [&](const char* what) {
    ++line_number;
    const LineRead read = read_bounded_line(in, line);
    if (read == LineRead::end_of_file) {
      throw InputError(name, line_number, std::string("expected ") + what + ", found the end of the file");
    }
    if (read == LineRead::too_long) {
      throw InputError(
          name, line_number,
          std::string("expected ") + what + ", found a line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    }
  };
  // Only whether each line parses is checked here; the ranges are left to check_run_conditions.
  for (const RealLine& real : kRealLines) {
    next_line(real.what);
    const auto value = read_free_real(line);
    if (!value) throw InputError(name, line_number, std::string("expected ") + real.what + ", found " + shown(line));
    conditions.*real.field = *value;
  }
  for (const CodeLine& code : kCodeLines) {
    next_line(code.what);
    const auto value = read_free_integer(line);
    if (!value) throw InputError(name, line_number, std::string("expected ") + code.what + ", found " + shown(line));
    conditions.*code.field = *value;
  }
  next_line("the results file name");
  const std::string_view text = without_carriage_return(line);
  // The name is cut to kResultsNameBytes bytes at a character boundary of `charset`, so a
  // multibyte character is never split.
  const std::size_t kept = whole_character_prefix(text, kResultsNameBytes, charset);
  // Blanks go in first so every byte past `kept` is a blank, the padded form that
  // results_file_name_text trims.
  conditions.results_file_name.fill(' ');
  text.copy(conditions.results_file_name.data(), kept);
  // The cut flag ignores trailing blanks: a 32-byte name followed by blanks, with 30 bytes kept,
  // is cut, but a 30-byte name followed by blanks is not.
  conditions.results_file_name_cut = kept < trimmed_name_length(text);
  return conditions;
}

void check_run_conditions(const RunConditions& conditions, const std::string& file_name) {
  const std::string& name = file_name;
  auto value_text = [](float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return std::string(text);
  };
  // Finiteness is checked first so the range tests below only see finite values; the line number
  // is the table index plus 1 because the table follows the file order.
  for (std::size_t i = 0; i < std::size(kRealLines); ++i) {
    const float value = conditions.*kRealLines[i].field;
    if (!std::isfinite(value)) {
      throw InputError(
          name, static_cast<int>(i) + 1,
          std::string("expected a finite number for ") + kRealLines[i].what + ", found " + value_text(value));
    }
  }
  const float kv = conditions.tube_voltage_kv;
  // The negated form also refuses NaN, because every comparison with NaN is false.
  if (!(kv > 0.0F && kv <= kMaxTubeVoltageKv)) {
    throw InputError(name, 1, "tube voltage " + value_text(kv) + " kV is outside the allowed range 0 < kV <= 300");
  }
  const float angle = conditions.target_angle_deg;
  // Both ends are excluded: 0 and kMaxTargetAngleDeg are refused.
  if (!(angle > 0.0F && angle < kMaxTargetAngleDeg)) {
    throw InputError(name, 2, "target angle " + value_text(angle) + " deg is outside the allowed range 0 < angle < 90");
  }
  const struct {
    float value;
    int line;
    const char* what;
  } filters[] = {{conditions.inherent_filtration_mm, 3, "inherent filtration"},
                 {conditions.al_filter_mm, 4, "aluminium filter"},
                 {conditions.cu_filter_mm, 5, "copper filter"}};
  for (const auto& filter : filters) {
    // Zero is allowed, meaning no filter; negatives and NaN fail the test.
    if (!(filter.value >= 0.0F)) {
      throw InputError(name, filter.line,
                       std::string(filter.what) + " " + value_text(filter.value) + " mm is negative (allowed: >= 0)");
    }
  }
  if (!(conditions.field_diameter_cm >= 0.0F)) {
    throw InputError(name, 6,
                     "field diameter " + value_text(conditions.field_diameter_cm) + " cm is negative (allowed: >= 0)");
  }
  // A diameter equal to the limit passes; anything larger is refused.
  if (conditions.field_diameter_cm > kMaxFieldDiameterCm) {
    throw InputError(name, 6,
                     "field diameter " + value_text(conditions.field_diameter_cm) +
                         " cm is wider than the phantom, which is 60 cm across (allowed: 0 <= D <= 60)");
  }
  if (!(conditions.photons_per_cm2 >= 0.0F)) {
    throw InputError(name, 7,
                     "incident photons per cm2 " + value_text(conditions.photons_per_cm2) +
                         " is negative (allowed: >= 0; 0 is an empty run)");
  }
  // The run starts trunc(share x count) histories per bin, shares summing to 1.
  const float histories = derive_run_values(conditions).field_photon_count;
  // The count is compared as a double; the negated test also refuses an infinite count, such as a
  // fluence times area that overflows float.
  if (!(static_cast<double>(histories) <= kMaxRunHistories)) {
    char limit[64];
    // "%.0f" prints the limit as a whole number rather than in exponent form.
    std::snprintf(limit, sizeof limit, "%.0f", kMaxRunHistories);
    throw InputError(name, 7,
                     "incident photons per cm2 " + value_text(conditions.photons_per_cm2) + " over a field of " +
                         value_text(conditions.field_diameter_cm) + " cm make " + value_text(histories) +
                         " photon histories, more than a run can start (at most 2^53 = " + limit +
                         "; expected a smaller fluence or field)");
  }
  const std::string results_name = results_file_name_text(conditions);
  if (results_name.empty()) {
    throw InputError(name, 11, "the results file name is blank (expected a file name)");
  }
  for (std::size_t i = 0; i < results_name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(results_name[i]);
    // Bytes below 0x20 and DEL are refused, while bytes of 0x80 and above pass, so non-ASCII names
    // stay allowed; the byte is escaped so the message carries no raw control byte, and its
    // position is 1-based.
    if (byte < 0x20U || byte == 0x7FU) {
      throw InputError(name, 11,
                       "the results file name holds the control byte " +
                           escaped_for_terminal(std::string_view(&results_name[i], 1)) + " at byte " +
                           std::to_string(i + 1) + " (expected a name of printable characters)");
    }
  }
}

// Only the fluence and the name come from the caller; everything else comes from
// common::kDefaultConditions, cast to the struct's float fields.
RunConditions default_run_conditions(float photons_per_cm2, std::string_view results_name) {
  constexpr common::DefaultConditions defaults = common::kDefaultConditions;
  RunConditions c;
  c.tube_voltage_kv = static_cast<float>(defaults.tube_voltage_kv);
  c.target_angle_deg = static_cast<float>(defaults.target_angle_deg);
  c.inherent_filtration_mm = static_cast<float>(defaults.inherent_filtration_mm);
  c.al_filter_mm = static_cast<float>(defaults.al_filter_mm);
  c.cu_filter_mm = static_cast<float>(defaults.cu_filter_mm);
  c.field_diameter_cm = static_cast<float>(defaults.field_diameter_cm);
  c.photons_per_cm2 = photons_per_cm2;
  c.formula_code = defaults.formula_code;
  c.rectification_code = defaults.rectification_code;
  c.phantom_code = defaults.phantom_code;
  c.results_file_name.fill(' ');
  // Copies at most kResultsNameBytes bytes; a shorter name leaves the blanks filled above.
  results_name.substr(0, kResultsNameBytes).copy(c.results_file_name.data(), kResultsNameBytes);
  return c;
}

// Removes only trailing blanks, so leading blanks stay part of the name; an all-blank field gives
// an empty string.
std::string results_file_name_text(const RunConditions& conditions) {
  std::string name(conditions.results_file_name.data(), conditions.results_file_name.size());
  const std::size_t last = name.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : name.substr(0, last + 1);
}

}  // namespace drevik
