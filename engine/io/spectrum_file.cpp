#include "io/spectrum_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>

#include "drevik_common.h"
#include "foundation/errors.h"
#include "foundation/fixed_fields.h"

namespace drevik {

namespace {

constexpr double kMaxSpectrumEnergyKev = common::kEnergyGridTopKev;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kPointWhat = "two numbers, the energy in keV and the fluence per keV";

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_separator(char c) { return c == ',' || c == ';'; }

// The fields of a line: runs of blanks and tabs with at most one comma or semicolon among
// them separate fields; a separator at the end of the line is allowed. Empty when two
// separators have nothing between them.
std::optional<std::vector<std::string_view>> split_point_fields(std::string_view line) {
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
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (end != field.data() + field.size() || field.empty()) return std::nullopt;
  if (error == std::errc::result_out_of_range) return HUGE_VAL;  // beyond double: not finite
  if (error != std::errc()) return std::nullopt;
  return value;
}

std::string shown(std::string_view text) {
  constexpr std::size_t kShownBytes = 40;
  return "\"" + std::string(text.substr(0, kShownBytes)) + (text.size() > kShownBytes ? "...\"" : "\"");
}

std::string number_text(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// The whole of a regular file of at most max_bytes. The file is opened without waiting (a
// FIFO without a writer would block) and checked on the open descriptor.
std::string read_regular_file(const std::filesystem::path& file, std::size_t max_bytes) {
  const std::string name = file.string();
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) throw InputError(name, 0, "cannot open the spectrum file (missing or unreadable)");
  struct DescriptorCloser {
    int descriptor;
    ~DescriptorCloser() { ::close(descriptor); }
  } closer{descriptor};
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    throw InputError(name, 0, "expected a spectrum file, found no regular file");
  }
  if (static_cast<std::size_t>(status.st_size) > max_bytes) {
    throw InputError(name, 0,
                     "expected a spectrum file of at most " + std::to_string(max_bytes / (1024 * 1024)) +
                         " MB, found " + std::to_string(status.st_size) + " bytes");
  }
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    throw InputError(name, 0, "cannot read the spectrum file");
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) throw InputError(name, 0, "cannot read the spectrum file");
    text.append(buffer, static_cast<std::size_t>(got));
    // A file that grows while it is read is bounded all the same.
    if (text.size() > max_bytes) throw InputError(name, 0, "the spectrum file grew beyond its size while read");
  }
  return text;
}

}  // namespace

std::vector<SpectrumPoint> read_spectrum_file(const std::filesystem::path& file) {
  return parse_spectrum_text(read_regular_file(file, kMaxSpectrumFileBytes), file.string());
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
    if (!fields || fields->size() != 2 || !energy || !fluence) {
      throw InputError(name, line_number, "expected " + std::string(kPointWhat) + ", found " + shown(content));
    }
    if (!std::isfinite(*energy) || !std::isfinite(*fluence)) {
      throw InputError(name, line_number, "expected finite numbers, found " + shown(content));
    }
    if (*energy < 0.0 || *fluence < 0.0) {
      throw InputError(name, line_number,
                       "expected an energy and a fluence that are not negative, found " + shown(content));
    }
    if (*energy > kMaxSpectrumEnergyKev) {
      throw InputError(name, line_number,
                       "energy " + number_text(*energy) + " keV is above the top of the energy grid, " +
                           number_text(kMaxSpectrumEnergyKev) + " keV");
    }
    if (!points.empty() && !(*energy > points.back().energy_kev)) {
      throw InputError(name, line_number,
                       "expected energies that rise from line to line, found " + number_text(*energy) + " keV after " +
                           number_text(points.back().energy_kev) + " keV");
    }
    if (points.empty()) first_point_line = line_number;
    last_point_line = line_number;
    points.push_back({*energy, *fluence});
  }
  if (points.size() < 2) {
    throw InputError(name, 0,
                     "expected at least two points (lines of " + std::string(kPointWhat) + "), found " +
                         std::to_string(points.size()));
  }
  bool any_fluence = false;
  for (const SpectrumPoint& point : points) any_fluence = any_fluence || point.fluence_per_kev > 0.0;
  if (!any_fluence) {
    throw InputError(name, 0,
                     "expected a fluence above 0 somewhere, found 0 on every line from line " +
                         std::to_string(first_point_line) + " to line " + std::to_string(last_point_line));
  }
  return points;
}

}  // namespace drevik
