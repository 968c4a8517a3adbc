/*
 * Parses a spectrum given as text lines of energy in keV and fluence per keV, or checks points
 * supplied directly, and refuses bad input with InputError. parse_spectrum_text strips a UTF-8
 * byte order mark, skips blank and '#' lines, lets one heading stand before the first point, and
 * needs exactly two numeric fields per line. Each point is checked against the ones before it,
 * then the whole list is checked for at least two points and some fluence. check_spectrum_points
 * applies the same rules but numbers its errors by point position instead of line.
 */
#include "io/spectrum_file.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>

#include "drevik_common.h"
#include "foundation/errors.h"
#include "foundation/fixed_fields.h"
#include "io/input_file.h"

namespace drevik {

namespace {

constexpr double kMaxSpectrumEnergyKev = common::kEnergyGridTopKev;
// The UTF-8 byte order mark, stripped only at the very start of the text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kPointWhat = "two numbers, the energy in keV and the fluence per keV";

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_separator(char c) { return c == ',' || c == ';'; }

// The fields of a line: runs of blanks and tabs with at most one comma or semicolon among
// them separate fields; a separator at the end of the line is allowed. Empty when two
// separators have nothing between them.
std::optional<std::vector<std::string_view>> split_point_fields(std::string_view line) {
  // Worked cases: "10, 2.5" and "10 ,2.5," both give "10" and "2.5", with a trailing separator
  // accepted; "10,,2.5" and ",10" give nullopt because a separator stands where a field should
  // start.
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  auto skip_blanks = [&] {
    while (at < line.size() && is_blank(line[at])) ++at;
  };
  skip_blanks();
  while (at < line.size()) {
    const std::size_t start = at;
    while (at < line.size() && !is_blank(line[at]) && !is_separator(line[at])) ++at;
    if (at == start) return std::nullopt;  // a separator where a field should be
    fields.push_back(line.substr(start, at - start));
    skip_blanks();
    if (at < line.size() && is_separator(line[at])) {
      ++at;
      skip_blanks();
    }
  }
  return fields;
}

// A decimal number (sign, digits, point, exponent; "inf" and "nan" too, for the range check
// to refuse), the whole field and nothing else.
std::optional<double> read_number(std::string_view field) {
  // from_chars takes no leading '+', so one is dropped before parsing.
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // A failed parse leaves `end` at the start of the field, so a non-empty field that is not wholly
  // a number fails this test.
  if (end != field.data() + field.size() || field.empty()) return std::nullopt;
  // A magnitude beyond double becomes infinity, so point_problem refuses it with its message about
  // finite numbers.
  if (error == std::errc::result_out_of_range) return HUGE_VAL;  // beyond double: not finite
  if (error != std::errc()) return std::nullopt;
  return value;
}

// Unlike the conditions reader's version, marks a cut text with "...".
std::string shown(std::string_view text) {
  constexpr std::size_t kShownBytes = 40;
  return "\"" + std::string(text.substr(0, kShownBytes)) + (text.size() > kShownBytes ? "...\"" : "\"");
}

std::string number_text(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// What is wrong with the next point after those before it, if anything; `shown_point` shows it.
std::optional<std::string> point_problem(const SpectrumPoint& point, const std::vector<SpectrumPoint>& before,
                                         const std::string& shown_point) {
  // The order of the checks decides which message is shown: finite, then not negative, then within
  // the grid, then rising.
  if (!std::isfinite(point.energy_kev) || !std::isfinite(point.fluence_per_kev)) {
    return "expected finite numbers, found " + shown_point;
  }
  if (point.energy_kev < 0.0 || point.fluence_per_kev < 0.0) {
    return "expected an energy and a fluence that are not negative, found " + shown_point;
  }
  if (point.energy_kev > kMaxSpectrumEnergyKev) {
    return "energy " + number_text(point.energy_kev) + " keV is above the top of the energy grid, " +
           number_text(kMaxSpectrumEnergyKev) + " keV";
  }
  // Energies must rise strictly: 10 keV after 10 keV is refused.
  if (!before.empty() && !(point.energy_kev > before.back().energy_kev)) {
    return "expected energies that rise from line to line, found " + number_text(point.energy_kev) + " keV after " +
           number_text(before.back().energy_kev) + " keV";
  }
  return std::nullopt;
}

// What is wrong with a spectrum of good points as a whole, if anything: too few points, or no
// photons (`where` says where the fluence was 0).
std::optional<std::string> spectrum_problem(const std::vector<SpectrumPoint>& points, const std::string& points_what,
                                            const std::string& where) {
  if (points.size() < 2) {
    return "expected at least two points (" + points_what + "), found " + std::to_string(points.size());
  }
  for (const SpectrumPoint& point : points) {
    // A single positive fluence is enough; a spectrum whose points are all 0 is refused.
    if (point.fluence_per_kev > 0.0) return std::nullopt;
  }
  return "expected a fluence above 0 somewhere, found 0 " + where;
}

}  // namespace

std::vector<SpectrumPoint> check_spectrum_points(std::span<const SpectrumPoint> points, const std::string& name) {
  std::vector<SpectrumPoint> checked;
  for (const SpectrumPoint& point : points) {
    const std::optional<std::string> problem = point_problem(
        point, checked, "(" + number_text(point.energy_kev) + ", " + number_text(point.fluence_per_kev) + ")");
    // The error names the 1-based position of the point in `points`, since no file line exists.
    if (problem) throw InputError(name, static_cast<int>(checked.size()) + 1, *problem);
    checked.push_back(point);
  }
  const std::optional<std::string> problem =
      spectrum_problem(checked, "pairs of " + std::string(kPointWhat), "at every point");
  if (problem) throw InputError(name, 0, *problem);
  return checked;
}

std::vector<SpectrumPoint> read_spectrum_file(const std::filesystem::path& file) {
  return parse_spectrum_text(read_regular_file(file, kMaxSpectrumFileBytes, "spectrum file"), file.string());
}

std::vector<SpectrumPoint> parse_spectrum_text(std::string_view text, const std::string& name) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  std::istringstream in{std::string(text)};
  std::vector<SpectrumPoint> points;
  std::string line;
  int line_number = 0;
  int first_point_line = 0;
  int last_point_line = 0;
  bool heading_seen = false;
  for (;;) {
    const LineRead read = read_bounded_line(in, line);
    if (read == LineRead::end_of_file) break;
    // The count rises only after a read that did not reach the end, so an over-long line is
    // reported with its own number.
    ++line_number;
    if (read == LineRead::too_long) {
      throw InputError(name, line_number,
                       "expected " + std::string(kPointWhat) + ", found a line longer than " +
                           std::to_string(kMaxLineBytes) + " bytes");
    }
    std::string_view content = without_carriage_return(line);
    while (!content.empty() && is_blank(content.front())) content.remove_prefix(1);
    if (content.empty() || content.front() == '#') continue;
    const auto fields = split_point_fields(content);
    std::optional<double> energy;
    std::optional<double> fluence;
    if (fields && !fields->empty()) energy = read_number(fields->front());
    if (fields && fields->size() == 2) fluence = read_number((*fields)[1]);
    // One line of column names may stand before the first point.
    if (!energy && points.empty() && !heading_seen) {
      heading_seen = true;
      continue;
    }
    // Exactly two numeric fields: "10 2 3" or "10" alone is refused.
    if (!fields || fields->size() != 2 || !energy || !fluence) {
      throw InputError(name, line_number, "expected " + std::string(kPointWhat) + ", found " + shown(content));
    }
    const SpectrumPoint point{*energy, *fluence};
    const std::optional<std::string> problem = point_problem(point, points, shown(content));
    if (problem) throw InputError(name, line_number, *problem);
    // The first and last point lines are kept only to word the all-zero message.
    if (points.empty()) first_point_line = line_number;
    last_point_line = line_number;
    points.push_back(point);
  }
  const std::optional<std::string> problem = spectrum_problem(
      points, "lines of " + std::string(kPointWhat),
      "on every line from line " + std::to_string(first_point_line) + " to line " + std::to_string(last_point_line));
  if (problem) throw InputError(name, 0, *problem);
  return points;
}

}  // namespace drevik
