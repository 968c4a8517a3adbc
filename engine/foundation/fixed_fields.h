// Reading numbers from text lines: free-form values (B2F.dat) and fixed-column
// fields (the data files). Failures are reported by the callers with file and line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace drevik {

// Longest line the readers take: far beyond any line of the input files, and a bound on
// what a file without line ends can make a reader hold.
constexpr std::size_t kMaxLineBytes = 65536;

enum class LineRead { line, end_of_file, too_long };

// Reads the next line (without its LF) into `line`, as std::getline does, but never more
// than kMaxLineBytes bytes: a longer line gives too_long.
LineRead read_bounded_line(std::istream& in, std::string& line);

// Free-form read of the first value on a line: leading blanks, then a real with
// optional sign, point and exponent (E or D and a signed integer, or a sign directly
// followed by the exponent digits); it ends at a blank, comma, slash or line end.
// Empty when the line holds no such value.
std::optional<float> read_free_real(std::string_view line);
// The same for a signed 32-bit integer (no point, no exponent).
std::optional<std::int32_t> read_free_integer(std::string_view line);

// A seed: a whole number 0 .. 2^64 - 1 in decimal digits only (no sign, no blanks). Empty
// for anything else.
std::optional<std::uint64_t> read_seed(std::string_view text);

// Removes a trailing carriage return (CR LF line ends).
std::string_view without_carriage_return(std::string_view line);

// Fixed-column reading. A record is a line of fields of fixed width that follow each
// other without separators. `offset` counts from 0; a line shorter than the field reads
// as if padded with blanks, so the part past its end is simply missing. A trailing
// carriage return is no part of the line.
std::string_view fixed_field(std::string_view line, std::size_t offset, std::size_t width);

// A real field: blanks anywhere in it are ignored and an all-blank field is 0; then an
// optional sign, digits with an optional decimal point, and an optional exponent (E or D
// followed by an integer with optional sign, or a sign directly followed by the exponent
// digits). Without a decimal point the last `decimals` digits are the decimals (1234 with
// 3 decimals is 1.234). Empty when the field holds anything else or a value beyond the
// range of single precision.
std::optional<float> read_fixed_real(std::string_view field, int decimals);
// An integer field: blanks ignored, all blank is 0, an optional sign and digits.
std::optional<std::int32_t> read_fixed_integer(std::string_view field);

}  // namespace drevik
