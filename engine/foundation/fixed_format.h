// Numbers as text: the fixed-width fields (Fw.d, Iw, Aw) of the console and the results file,
// and the plain decimals of the companion files.
#pragma once

#include <string>
#include <string_view>

namespace drevik {

// Fw.d: the value rounded half away from zero (on its exact binary value) to d
// decimals, right-aligned in w columns; no zero before the point of a value below 1
// ("  .200"), except "0." for a value with no digits at all; the point is always
// written; w asterisks when it does not fit.
std::string format_fixed(double value, int width, int decimals);

// Iw: the integer right-aligned in w columns, w asterisks when it does not fit.
std::string format_integer(long long value, int width);

// Aw: the first w bytes of the text, blank-padded to w.
std::string format_text(std::string_view text, int width);

// A value in plain decimal (never an exponent) with the given significant digits; an
// empty text for a value that is not finite.
std::string plain_decimal(double value, int significant_digits = 6);

// The shortest text that reads back as the value ("10", "0.3", "-2.25"; an exponent only for
// very large or small values); an empty text for a value that is not finite.
std::string shortest_decimal(double value);

}  // namespace drevik
