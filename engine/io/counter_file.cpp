#include "io/counter_file.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "foundation/errors.h"
#include "foundation/fixed_fields.h"
#include "io/input_file.h"
#include "summary_file.h"

namespace drevik {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::array<std::string_view, 4> kRequiredColumns = {"name", "x_cm", "y_cm", "depth_cm"};
constexpr std::string_view kRadiusColumn = "radius_cm";

// A decimal number, the whole field ("inf" and "nan" read, for the counter's check to refuse).
std::optional<double> read_number(std::string_view field) {
  // from_chars accepts no '+', so one is dropped first; a '+' alone leaves an empty field, which
  // is refused below.
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // The whole field must be consumed: "1.5cm" stops at 'c' and is refused.
  if (field.empty() || end != field.data() + field.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) return HUGE_VAL;
  if (error != std::errc()) return std::nullopt;
  return value;
}

// Quotes at most 40 bytes; a 50-byte field shows its first 40 followed by ...".
std::string shown(std::string_view text) {
  constexpr std::size_t kShownBytes = 40;
  return "\"" + std::string(text.substr(0, kShownBytes)) + (text.size() > kShownBytes ? "...\"" : "\"");
}

}  // namespace

CounterList read_counter_file(const std::filesystem::path& file) {
  return parse_counter_text(read_regular_file(file, kMaxCounterFileBytes, "counter file"), file.string());
}

CounterList parse_counter_text(std::string_view text, const std::string& name) {
  // The mark is skipped only at the very start of the text.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  std::istringstream in{std::string(text)};
  std::string line;
  int line_number = 0;
  // Column of each required field and of the radius (-1: none); the heading's width.
  std::array<int, kRequiredColumns.size()> column{};
  int radius_column = -1;
  // Stays 0 until the heading is read; afterwards it is at least 4, since all four required
  // columns must be present.
  std::size_t width = 0;
  CounterList counters;
  std::unordered_map<std::string, int> name_lines;
  for (;;) {
    const LineRead read = read_bounded_line(in, line);
    if (read == LineRead::end_of_file) break;
    ++line_number;
    if (read == LineRead::too_long) {
      throw InputError(name, line_number, "expected a line of at most " + std::to_string(kMaxLineBytes) + " bytes");
    }
    const std::vector<std::string_view> fields = common::comma_separated_fields(line);
    // Blank lines and '#' lines.
    if (fields[0].empty() ? fields.size() == 1 : fields[0].front() == '#') continue;
    if (width == 0) {
      // The heading.
      const std::string expected = "a heading with the columns name,x_cm,y_cm,depth_cm and optionally radius_cm";
      // The value-initialised array holds zeros, which would look like columns already taken; -1
      // marks each as not yet seen.
      column.fill(-1);
      for (std::size_t f = 0; f < fields.size(); ++f) {
        // A field naming neither radius_cm nor a required column leaves slot null; a repeat finds
        // its slot already at 0 or above.
        int* slot = fields[f] == kRadiusColumn ? &radius_column : nullptr;
        for (std::size_t c = 0; c < kRequiredColumns.size(); ++c) {
          if (fields[f] == kRequiredColumns[c]) slot = &column[c];
        }
        if (slot == nullptr)
          throw InputError(name, line_number, "expected " + expected + ", found the column " + shown(fields[f]));
        if (*slot >= 0)
          throw InputError(name, line_number, "expected each column once, found " + shown(fields[f]) + " twice");
        *slot = static_cast<int>(f);
      }
      for (std::size_t c = 0; c < kRequiredColumns.size(); ++c) {
        if (column[c] < 0) {
          throw InputError(name, line_number,
                           "expected " + expected + ", found no column " + std::string(kRequiredColumns[c]));
        }
      }
      width = fields.size();
      continue;
    }
    // An empty radius field still needs its comma, since every row must have exactly the heading's
    // field count.
    if (fields.size() != width) {
      throw InputError(name, line_number,
                       "expected " + std::to_string(width) + " comma-separated fields as in the heading, found " +
                           std::to_string(fields.size()));
    }
    // Checked before the row is parsed, so the message names the first line that would be one
    // counter too many.
    if (counters.size() == kMaxExtraCounters) {
      throw InputError(name, line_number, "expected at most " + std::to_string(kMaxExtraCounters) + " counters");
    }
    CounterSphere counter;
    counter.name = std::string(fields[static_cast<std::size_t>(column[0])]);
    // values[c - 1] pairs with kRequiredColumns[c] for c = 1 to 3: x_cm, y_cm, depth_cm.
    double* values[] = {&counter.x_cm, &counter.y_cm, &counter.depth_cm};
    for (std::size_t c = 1; c < kRequiredColumns.size(); ++c) {
      const std::string_view field = fields[static_cast<std::size_t>(column[c])];
      const std::optional<double> value = read_number(field);
      if (!value) {
        throw InputError(
            name, line_number,
            "expected a number in cm in the column " + std::string(kRequiredColumns[c]) + ", found " + shown(field));
      }
      *values[c - 1] = *value;
    }
    // An empty radius field leaves counter.radius_cm at its default.
    if (radius_column >= 0 && !fields[static_cast<std::size_t>(radius_column)].empty()) {
      const std::string_view field = fields[static_cast<std::size_t>(radius_column)];
      const std::optional<double> radius = read_number(field);
      if (!radius) {
        throw InputError(name, line_number,
                         "expected a number in cm (or nothing) in the column radius_cm, found " + shown(field));
      }
      counter.radius_cm = *radius;
    }
    const std::string problem = counter_problem(counter);
    if (!problem.empty()) throw InputError(name, line_number, problem);
    const auto [earlier, added] = name_lines.emplace(counter.name, line_number);
    if (!added) {
      throw InputError(name, line_number,
                       "expected unique counter names, found " + shown(counter.name) + " already on line " +
                           std::to_string(earlier->second));
    }
    counters.push_back(counter);
  }
  // A file holding only comments and blanks fails here; one with a heading but no rows fails on
  // the next line.
  if (width == 0) throw InputError(name, 0, "expected a heading with the columns name,x_cm,y_cm,depth_cm, found none");
  if (counters.empty()) throw InputError(name, 0, "expected at least one counter after the heading, found none");
  return counters;
}

}  // namespace drevik
