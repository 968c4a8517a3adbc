/*
 * Turns numbers into fixed-width fields and plain decimal text. format_fixed rounds on the exact
 * decimal expansion of the stored double, so the deciding digit is the true one, then lays the
 * digits out in Fortran style; format_integer and format_text pad or cut to a width. A field too
 * narrow for its value is filled with asterisks.
 */
#include "foundation/fixed_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace drevik {

namespace {

// Exact decimal expansion of |value| with enough digits that nothing is rounded
// (a double has at most 1074 significant decimals).
std::string exact_decimal(double magnitude) {
  constexpr int kExactDigits = 1100;
  // 1100 decimals cover every digit of a double's fraction; the 400 extra bytes hold the up to 309
  // integer digits of the largest double, the point and the terminator.
  std::vector<char> buffer(kExactDigits + 400);
  std::snprintf(buffer.data(), buffer.size(), "%.*f", kExactDigits, magnitude);
  return {buffer.data()};
}

std::string asterisks(int width) { return std::string(static_cast<std::size_t>(width), '*'); }

}  // namespace

std::string format_fixed(double value, int width, int decimals) {
  if (!std::isfinite(value)) return asterisks(width);
  const bool negative = std::signbit(value);
  const std::string exact = exact_decimal(std::fabs(value));
  const std::size_t point = exact.find('.');
  // Digits kept: the integer part and the first `decimals` decimals.
  std::string digits = exact.substr(0, point) + exact.substr(point + 1, static_cast<std::size_t>(decimals));
  // Round half away from zero: the next exact digit decides.
  if (exact[point + 1 + static_cast<std::size_t>(decimals)] >= '5') {
    // The carry runs left over nines: 9.996 to 2 decimals keeps "999", sees 6, and becomes "1000",
    // printed as "10.00".
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[static_cast<std::size_t>(i)];
    }
  }
  const std::size_t integer_length = digits.size() - static_cast<std::size_t>(decimals);
  std::string integer_part = digits.substr(0, integer_length);
  const std::string decimal_part = digits.substr(integer_length);
  const std::size_t first_nonzero = integer_part.find_first_not_of('0');
  integer_part = first_nonzero == std::string::npos ? "" : integer_part.substr(first_nonzero);
  // A value that rounds to zero is printed without its minus: -0.0004 with 3 decimals gives
  // ".000".
  const bool is_zero = integer_part.empty() && decimal_part.find_first_not_of('0') == std::string::npos;
  if (integer_part.empty() && decimals == 0) integer_part = "0";
  std::string text = (negative && !is_zero ? "-" : "") + integer_part + "." + decimal_part;
  // The width test counts the minus sign, so -1.5 fits in F4.1 but -12.5 does not.
  if (static_cast<int>(text.size()) > width) return asterisks(width);
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

std::string format_integer(long long value, int width) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) > width) return asterisks(width);
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

std::string format_text(std::string_view text, int width) {
  std::string field(text.substr(0, static_cast<std::size_t>(width)));
  field.resize(static_cast<std::size_t>(width), ' ');
  return field;
}

std::string plain_decimal(double value, int significant_digits) {
  if (!std::isfinite(value)) return "";
  if (value == 0.0) return "0";
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  // 0.001234 has magnitude -3 and so takes 8 decimals, "0.00123400"; a value with more integer
  // digits than requested keeps them all, as 12345678 does.
  const int decimals = std::max(0, significant_digits - 1 - magnitude);
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string shortest_decimal(double value) {
  if (!std::isfinite(value)) return "";
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string();
}

}  // namespace drevik
