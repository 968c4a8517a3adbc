#include "results_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace drevik::common {

namespace {

// The text read character by character, counting lines: whole lines, or fields ended by a
// comma or a line end. CR, LF and CR LF each end a line.
class ResultsText {
 public:
  explicit ResultsText(std::string_view text) : text_(text) {}

  [[nodiscard]] bool at_end() const { return position_ >= text_.size(); }
  [[nodiscard]] int line() const { return line_; }
  // The line the last field read began on.
  [[nodiscard]] int field_line() const { return field_line_; }

  // One whole line without its line end, cut to kMaxKeptLineBytes; false at the end.
  bool read_line(std::string& line) {
    line.clear();
    if (at_end()) return false;
    const std::size_t begin = position_;
    while (!at_end() && text_[position_] != '\r' && text_[position_] != '\n') ++position_;
    line.assign(text_.substr(begin, std::min(position_ - begin, kMaxKeptLineBytes)));
    end_line();
    return true;
  }

  // The next field; false when the text ends before a field begins. A field never begins
  // with a line end unless it follows a comma: blank lines between rows are passed over.
  bool read_field(std::string_view& field) {
    if (!after_comma_) {
      while (!at_end() && (text_[position_] == '\r' || text_[position_] == '\n')) end_line();
    }
    if (at_end()) return false;
    after_comma_ = false;
    field_line_ = line_;
    const std::size_t begin = position_;
    while (!at_end() && text_[position_] != ',' && text_[position_] != '\r' && text_[position_] != '\n') ++position_;
    field = text_.substr(begin, position_ - begin);
    if (at_end()) return true;
    if (text_[position_] == ',') {
      ++position_;
      after_comma_ = true;
    } else {
      end_line();
    }
    return true;
  }

 private:
  // Passes the line end at the position (CR, LF or CR LF) and counts the line.
  void end_line() {
    if (at_end()) return;
    const char c = text_[position_++];
    if (c == '\r' && !at_end() && text_[position_] == '\n') ++position_;
    ++line_;
  }

  std::string_view text_;
  std::size_t position_ = 0;
  int line_ = 1;
  int field_line_ = 1;
  bool after_comma_ = false;
};

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A number written whole (an optional sign, the digits with at most one point and an
// exponent), or asterisks: NaN. Nothing for anything else.
std::optional<double> field_number(std::string_view field) {
  field = trimmed(field);
  if (!field.empty() && field.find_first_not_of('*') == std::string_view::npos) return std::nan("");
  bool negative = false;
  if (!field.empty() && (field.front() == '+' || field.front() == '-')) {
    negative = field.front() == '-';
    field.remove_prefix(1);
  }
  if (field.empty() || field.front() == '+' || field.front() == '-') return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

// Text from a file shown in a message: at most 40 bytes.
std::string shown(std::string_view text) { return "\"" + std::string(text.substr(0, 40)) + "\""; }

}  // namespace

std::optional<ResultsFileTable> parse_results_text(std::string_view text, std::string* problem) {
  ResultsText in(text);
  ResultsFileTable table;
  auto fail = [&](int line, const std::string& what) -> std::optional<ResultsFileTable> {
    if (problem != nullptr) *problem = "line " + std::to_string(line) + ": " + what;
    return std::nullopt;
  };
  for (int i = 0; i < kConditionLineCount; ++i) {
    if (!in.read_line(table.condition_lines[static_cast<std::size_t>(i)])) {
      return fail(in.line(),
                  "expected " + std::to_string(kConditionLineCount) + " condition lines, found the end of the file");
    }
  }
  if (!in.read_line(table.heading_line)) return fail(in.line(), "expected the heading line, found the end of the file");
  std::string_view field;
  while (!in.at_end()) {
    const int bin = static_cast<int>(table.rows.size()) + 1;
    std::array<double, kResultsRowFields> row{};
    int row_line = 0;
    for (int f = 0; f < kResultsRowFields; ++f) {
      if (!in.read_field(field)) {
        if (f == 0) return table;  // only blank lines after the last row
        return fail(row_line, "expected " + std::to_string(kResultsRowFields) + " numbers in the row of bin " +
                                  std::to_string(bin) + ", found " + std::to_string(f) + " and the end of the file");
      }
      if (f == 0) row_line = in.field_line();
      if (bin > kMaxResultsRows) {
        return fail(row_line, "expected the end of the file after the row of bin " + std::to_string(kMaxResultsRows) +
                                  ", found another row");
      }
      const std::optional<double> value = field_number(field);
      if (!value) {
        return fail(in.field_line(), "expected a number in field " + std::to_string(f + 1) + " of the row of bin " +
                                         std::to_string(bin) + ", found " + shown(trimmed(field)));
      }
      row[static_cast<std::size_t>(f)] = *value;
    }
    table.rows.push_back(row);
  }
  return table;
}

}  // namespace drevik::common
