/*
 * Reads numbers out of the text lines of the input files. read_bounded_line fetches a line of
 * bounded length; the free-form readers take the first token of it, and the fixed-column readers
 * cut a field with fixed_field and read that. Reals are rebuilt as a mantissa followed by an "e"
 * exponent, which turns D exponents and bare-sign exponents into a form std::from_chars converts.
 * Any value from_chars cannot convert, out of range included, gives an empty optional for the
 * caller to report with file and line.
 */
#include "foundation/fixed_fields.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

namespace drevik {

namespace {

// The cast to unsigned char keeps bytes above 0x7F from reaching std::isdigit as negative values,
// which it does not accept.
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The first value of a free-form line: from the first non-blank up to a blank,
// comma, slash or the end.
std::string_view first_free_token(std::string_view line) {
  line = without_carriage_return(line);
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const std::size_t end = line.find_first_of(" \t,/", start);
  return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// Rewrites a real token into the form from_chars takes ("1.5E+6"), or empty if the
// token is not a real number.
std::string normalised_real(std::string_view token) {
  std::string text;
  std::size_t i = 0;
  // A leading plus is dropped because std::from_chars rejects one.
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
    if (token[i] == '-') text.push_back('-');
    ++i;
  }
  bool any_digit = false;
  bool point = false;
  for (; i < token.size(); ++i) {
    const char c = token[i];
    if (is_digit(c)) {
      any_digit = true;
      text.push_back(c);
    } else if (c == '.' && !point) {
      point = true;
      text.push_back(c);
    } else {
      break;
    }
  }
  if (!any_digit) return {};
  if (i == token.size()) return text;
  // Exponent: E/D then an optional sign, or a bare sign; then digits.
  const char marker = static_cast<char>(std::toupper(static_cast<unsigned char>(token[i])));
  if (marker == 'E' || marker == 'D')
    ++i;
  else if (marker != '+' && marker != '-')
    return {};
  std::string exponent = "e";
  // A sign may follow E or D or stand as the marker itself: "1.5-3" becomes "1.5e-3" and "2D+6"
  // becomes "2e+6".
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) exponent.push_back(token[i++]);
  const std::size_t digits_start = i;
  while (i < token.size() && is_digit(token[i])) exponent.push_back(token[i++]);
  // The exponent needs at least one digit and must end the token, so "1E" and "1E5x" are refused.
  if (i == digits_start || i != token.size()) return {};
  return text + exponent;
}

}  // namespace

std::optional<std::uint64_t> read_seed(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) return std::nullopt;
  std::uint64_t seed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  // After the digit check, from_chars has one way left to fail: a value above 2^64 - 1, which it
  // reports as out of range.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return seed;
}

LineRead read_bounded_line(std::istream& in, std::string& line) {
  line.clear();
  std::istream::sentry sentry(in, true);
  if (!sentry) return LineRead::end_of_file;
  std::streambuf& buffer = *in.rdbuf();
  for (;;) {
    const int c = buffer.sbumpc();
    if (c == std::char_traits<char>::eof()) {
      // As with std::getline, a last line without LF is still a line, and failbit is set only when
      // nothing at all was read.
      in.setstate(line.empty() ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
      return line.empty() ? LineRead::end_of_file : LineRead::line;
    }
    if (c == '\n') return LineRead::line;
    // The length is checked only before a byte is stored, so a line of exactly kMaxLineBytes bytes
    // followed by LF still reads whole.
    if (line.size() == kMaxLineBytes) return LineRead::too_long;
    line.push_back(static_cast<char>(c));
  }
}

std::string_view without_carriage_return(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::optional<float> read_free_real(std::string_view line) {
  const std::string text = normalised_real(first_free_token(line));
  if (text.empty()) return std::nullopt;
  float value = 0.0F;
  // A value beyond float's range, such as "1E60", makes from_chars report out of range and the
  // read fail.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string_view fixed_field(std::string_view line, std::size_t offset, std::size_t width) {
  line = without_carriage_return(line);
  // An offset past the line gives an empty field, and substr clips the width at the line's end: in
  // "12345", offset 3 and width 5 give "45".
  if (offset >= line.size()) return {};
  return line.substr(offset, width);
}

std::optional<float> read_fixed_real(std::string_view field, int decimals) {
  std::string compact;
  for (const char c : field)
    if (c != ' ') compact.push_back(c);
  if (compact.empty()) return 0.0F;

  // Mantissa digits without the point, and the power of ten they are to be scaled by.
  std::string text;
  std::size_t i = 0;
  if (compact[i] == '+' || compact[i] == '-') {
    if (compact[i] == '-') text.push_back('-');
    ++i;
  }
  bool any_digit = false;
  bool point = false;
  long long scale = 0;
  for (; i < compact.size(); ++i) {
    const char c = compact[i];
    if (is_digit(c)) {
      any_digit = true;
      text.push_back(c);
      // Each digit after the point lowers the scale by one, so "12.5E2" builds "125" with scale -1
      // + 2, giving "125e1", that is 1250.
      if (point) --scale;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return std::nullopt;
  // Only a field without a point takes the implied decimals: "1234" with 3 decimals becomes
  // "1234e-3".
  if (!point) scale -= decimals;

  if (i < compact.size()) {
    // Exponent: E or D with an optional sign, or a bare sign, then at least one digit.
    const char marker = static_cast<char>(std::toupper(static_cast<unsigned char>(compact[i])));
    if (marker == 'E' || marker == 'D') ++i;
    bool negative_exponent = false;
    // When the marker is itself a sign, i still points at it and this branch consumes it; any
    // other character in that place is refused.
    if (i < compact.size() && (compact[i] == '+' || compact[i] == '-')) {
      negative_exponent = compact[i] == '-';
      ++i;
    } else if (marker != 'E' && marker != 'D') {
      return std::nullopt;
    }
    const std::size_t digits_start = i;
    long long exponent = 0;
    // Capped: any exponent this large is beyond single precision whatever the digits.
    for (; i < compact.size() && is_digit(compact[i]); ++i)
      exponent = std::min(exponent * 10 + (compact[i] - '0'), 1000000LL);
    if (i == digits_start || i != compact.size()) return std::nullopt;
    scale += negative_exponent ? -exponent : exponent;
  }

  text += 'e' + std::to_string(scale);
  float value = 0.0F;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int32_t> read_fixed_integer(std::string_view field) {
  std::string compact;
  for (const char c : field)
    if (c != ' ') compact.push_back(c);
  if (compact.empty()) return 0;
  std::size_t i = 0;
  const bool negative = compact[0] == '-';
  if (compact[0] == '+' || compact[0] == '-') ++i;
  if (i == compact.size()) return std::nullopt;
  long long value = 0;
  for (; i < compact.size(); ++i) {
    if (!is_digit(compact[i])) return std::nullopt;
    value = value * 10 + (compact[i] - '0');
    // Accumulation stops once the magnitude passes 2^31, so long digit runs cannot overflow;
    // 2147483648 itself is let through for -2147483648 and refused below when positive.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> read_free_integer(std::string_view line) {
  std::string_view token = first_free_token(line);
  // from_chars rejects a leading plus, hence its removal; a token such as "12.5" fails because
  // from_chars stops at the point.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty()) return std::nullopt;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return value;
}

}  // namespace drevik
