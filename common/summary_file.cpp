/*
 * Reads the text of the per-depth summary, the counters' summary and the beam file into tables,
 * and reports the first failure as "line N: what". The two summary readers both hand parse_table
 * the heading columns it must start with, and the counters' one also asks for a name column.
 * parse_beam_text instead checks a fixed heading and then one row for each entry of
 * kBeamQuantities, in order. TextLines yields the lines with LF or CR LF removed and counts them
 * for messages; comma_separated_fields splits and trims a line, and parse_field turns each field
 * into a value or an empty optional.
 */
#include "summary_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "beam_file.h"

namespace drevik::common {

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// An empty field, or a finite number written whole.
bool parse_field(std::string_view field, std::optional<double>& value) {
  // An empty field succeeds without a value; the summary writes an undefined value (a ratio
  // without primaries) this way.
  if (field.empty()) {
    value.reset();
    return true;
  }
  // from_chars takes a leading '-' but not a '+', so only the '+' is removed here; the caller has
  // already trimmed blanks.
  if (field.front() == '+') field.remove_prefix(1);
  double number = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), number);
  // The whole field must be used: "1.5x" stops at the x and is refused, and so are infinities and
  // NaN.
  if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(number)) return false;
  value = number;
  return true;
}

// The lines of a text one by one (without LF or CR LF), counted for messages.
class TextLines {
 public:
  explicit TextLines(std::string_view text) : text_(text) {}
  bool next(std::string_view& line) {
    // Once the view is empty nothing more is returned, so "a\nb\n" gives two lines and no empty
    // third.
    if (text_.empty()) return false;
    // With no LF left, end is npos: substr takes the rest and the whole view is consumed, so a
    // last line without a line end still comes out once.
    const std::size_t end = text_.find('\n');
    line = text_.substr(0, end);
    text_.remove_prefix(end == std::string_view::npos ? text_.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number_;
    return true;
  }
  [[nodiscard]] int number() const { return number_; }
  // "line N: what" into *problem, when given.
  void report(std::string* problem, int line, const std::string& what) const {
    if (problem != nullptr) *problem = "line " + std::to_string(line) + ": " + what;
  }

 private:
  std::string_view text_;
  int number_ = 0;
};

// Text from a file shown in a message: at most 40 bytes.
std::string shown(std::string_view text) { return "\"" + std::string(text.substr(0, 40)) + "\""; }

}  // namespace

std::vector<std::string_view> comma_separated_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t comma = line.find(',');
    // A line without commas gives one field; "a,,b" gives three with an empty middle, and a
    // trailing comma gives an empty last field.
    fields.push_back(trimmed(line.substr(0, comma)));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

std::optional<std::size_t> SummaryFileTable::column_index(std::string_view name) const {
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c] == name) return c;
  }
  return std::nullopt;
}

std::optional<std::string> SummaryFileTable::comment_value(std::string_view key) const {
  for (const std::string& comment : comments) {
    const std::string_view text = comment;
    // The key must be followed at once by ':'; the first comment that matches wins, and its value
    // is trimmed.
    if (text.size() > key.size() && text.substr(0, key.size()) == key && text[key.size()] == ':') {
      return std::string(trimmed(text.substr(key.size() + 1)));
    }
  }
  return std::nullopt;
}

std::vector<std::string_view> counters_summary_leading_columns() {
  std::vector<std::string_view> columns(kCounterPlaceColumns.begin(), kCounterPlaceColumns.end());
  // begin() + 1 skips depth_cm, which the place columns already hold, so the result has 5 + 14 =
  // 19 columns.
  columns.insert(columns.end(), kSummaryColumns.begin() + 1, kSummaryColumns.end());
  return columns;
}

namespace {

// A table of '#' lines, a heading that starts with the leading columns, and rows of numbers
// (or, with a name column, a name first).
std::optional<SummaryFileTable> parse_table(std::string_view text, const std::vector<std::string_view>& leading,
                                            bool name_column, std::string* problem) {
  SummaryFileTable table;
  TextLines lines(text);
  int line_number = 0;
  auto fail = [&](const std::string& what) -> std::optional<SummaryFileTable> {
    lines.report(problem, line_number, what);
    return std::nullopt;
  };
  // The line count is copied after every read, so fail reports the line just read.
  auto next_line = [&lines, &line_number](std::string_view& line) {
    const bool read = lines.next(line);
    line_number = lines.number();
    return read;
  };
  std::string expected_heading;
  for (const std::string_view column : leading) {
    expected_heading += (expected_heading.empty() ? "" : ",") + std::string(column);
  }
  std::string_view line;
  bool heading_found = false;
  while (next_line(line)) {
    // '#' lines are taken only before the heading; a '#' line after it is parsed as a row and
    // fails.
    if (!line.empty() && line.front() == '#') {
      std::string_view comment = line.substr(1);
      if (!comment.empty() && comment.front() == ' ') comment.remove_prefix(1);
      table.comments.emplace_back(comment);
      continue;
    }
    heading_found = true;
    break;
  }
  if (!heading_found) {
    line_number = std::max(line_number, 1);  // an empty text ends on its first line
    return fail("expected the heading line \"" + expected_heading + "\", found the end of the file");
  }
  const std::vector<std::string_view> heading = comma_separated_fields(line);
  bool heading_good = heading.size() >= leading.size();
  // Only the leading columns are checked; any later columns are kept by name, and every row must
  // then match the heading's full width.
  for (std::size_t c = 0; heading_good && c < leading.size(); ++c) heading_good = heading[c] == leading[c];
  if (!heading_good) return fail("expected the heading line \"" + expected_heading + "\", found " + shown(line));
  for (const std::string_view column : heading) table.columns.emplace_back(column);
  int blank_from = 0;  // the first of the blank lines seen since the last row
  while (next_line(line)) {
    if (trimmed(line).empty()) {
      if (blank_from == 0) blank_from = line_number;
      continue;
    }
    if (blank_from != 0) {
      line_number = blank_from;
      return fail("expected a row of values, found a blank line");
    }
    const std::vector<std::string_view> fields = comma_separated_fields(line);
    if (fields.size() != heading.size()) {
      return fail("expected " + std::to_string(heading.size()) + " comma-separated fields, found " +
                  std::to_string(fields.size()));
    }
    std::vector<std::optional<double>> row(fields.size());
    if (name_column) {
      // In a counters' summary slot 0 of the row stays empty, and the name goes to row_names,
      // which is index-aligned with rows.
      if (fields[0].empty() || fields[0].find('"') != std::string_view::npos) {
        return fail("expected a counter name in the column " + table.columns[0] + ", found " + shown(fields[0]));
      }
      table.row_names.emplace_back(fields[0]);
    }
    for (std::size_t f = name_column ? 1 : 0; f < fields.size(); ++f) {
      if (!parse_field(fields[f], row[f])) {
        return fail("expected a number or nothing in the column " + table.columns[f] + ", found " + shown(fields[f]));
      }
    }
    table.rows.push_back(std::move(row));
    // row_lines keeps each row's text (its CR already stripped), in step with rows.
    table.row_lines.emplace_back(line);
  }
  return table;
}

}  // namespace

std::optional<SummaryFileTable> parse_summary_text(std::string_view text, std::string* problem) {
  return parse_table(text, std::vector<std::string_view>(kSummaryColumns.begin(), kSummaryColumns.end()), false,
                     problem);
}

std::optional<SummaryFileTable> parse_counters_summary_text(std::string_view text, std::string* problem) {
  return parse_table(text, counters_summary_leading_columns(), true, problem);
}

std::optional<BeamFileTable> parse_beam_text(std::string_view text, std::string* problem) {
  BeamFileTable table;
  TextLines lines(text);
  // A failure on the line read last, or on the line after it when the text has ended.
  auto fail = [&](const std::string& what, bool at_end = false) -> std::optional<BeamFileTable> {
    // number() is the line read last; when the text has ended, the missing line is the one after
    // it.
    lines.report(problem, lines.number() + (at_end ? 1 : 0), what);
    return std::nullopt;
  };
  std::string_view line;
  if (!lines.next(line)) {
    return fail("expected the heading line \"" + std::string(kBeamHeading) + "\", found the end of the file", true);
  }
  // The heading must match exactly; only a CR at its end has been removed.
  if (line != kBeamHeading)
    return fail("expected the heading line \"" + std::string(kBeamHeading) + "\", found " + shown(line));
  for (std::size_t q = 0; q < kBeamQuantities.size(); ++q) {
    const std::string expected = "the row of " + std::string(kBeamQuantities[q].name);
    if (!lines.next(line)) return fail("expected " + expected + ", found the end of the file", true);
    const std::vector<std::string_view> fields = comma_separated_fields(line);
    // Each row holds exactly the quantity's name, the value, the sd and the unit, in the order of
    // kBeamQuantities.
    if (fields.size() != 4 || fields[0] != kBeamQuantities[q].name || fields[3] != kBeamQuantities[q].unit)
      return fail("expected " + expected + " (\"" + std::string(kBeamQuantities[q].name) + ",value,sd," +
                  std::string(kBeamQuantities[q].unit) + "\"), found " + shown(line));
    if (!parse_field(fields[1], table.value[q]) || !parse_field(fields[2], table.sd[q]))
      return fail("expected numbers or nothing for value and sd of " + std::string(kBeamQuantities[q].name) +
                  ", found " + shown(line));
  }
  // Trailing blank lines are passed over; any other line after the last quantity is refused.
  while (lines.next(line)) {
    if (!trimmed(line).empty()) return fail("expected the end of the file, found " + shown(line));
  }
  return table;
}

}  // namespace drevik::common
